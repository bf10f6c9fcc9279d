# The game as a web page in ${CMAKE_BINARY_DIR}/site: the page, the program, the content in two
# packages (what the title needs, then the rest), the app manifest, its icons and the offline
# worker. Serve the folder as it is.
set(ZHUXI_WEB_CONTENT "" CACHE PATH "The content folder a native build made (its build/content)")
set(ZHUXI_NATIVE_GAME "" CACHE FILEPATH "That native build's zhuxi, run once to see what the title opens")
if(NOT EXISTS "${ZHUXI_WEB_CONTENT}/scenes/Title.json")
    message(FATAL_ERROR "web: ZHUXI_WEB_CONTENT (\"${ZHUXI_WEB_CONTENT}\") holds no built content; "
                        "make web builds it natively first")
endif()
if(NOT EXISTS "${ZHUXI_NATIVE_GAME}")
    message(FATAL_ERROR "web: ZHUXI_NATIVE_GAME (\"${ZHUXI_NATIVE_GAME}\") is not a native zhuxi")
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(site ${CMAKE_BINARY_DIR}/site)
set(page_dir ${CMAKE_CURRENT_SOURCE_DIR}/web)
set_target_properties(zhuxi PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${site})
target_compile_definitions(zhuxi PRIVATE ZHUXI_CONTENT_DIR="/content")
# SDL's GLES2 renderer uses WebGL 1's core calls only, so no extension is enabled: enabling every
# one the browser offers took a quarter of a second at the context's creation on a slow phone.
target_link_options(zhuxi PRIVATE
    -sGL_SUPPORT_AUTOMATIC_ENABLE_EXTENSIONS=0 -sFORCE_FILESYSTEM=1 -lidbfs.js
    "SHELL:-sEXPORTED_RUNTIME_METHODS=[FS,IDBFS,addRunDependency,removeRunDependency,UTF8ToString]"
    "SHELL:-sEXPORTED_FUNCTIONS=[_main,_zhuxi_return_to_title,_zhuxi_active_scene,_zhuxi_page_hidden,_zhuxi_suspended,_zhuxi_pointer,_zhuxi_heap_in_use,_zhuxi_heap_top]"
    "SHELL:--js-library ${page_dir}/shader_compile_status.js")
set_property(TARGET zhuxi APPEND PROPERTY LINK_DEPENDS ${page_dir}/shader_compile_status.js)
# The wasm memory never shrinks, so a tab keeps its high-water mark: it starts at what the title
# needs (about 24 MiB: the program, its stack and the background's decode) and grows a few MiB at
# a time, not by a fifth of itself, as the story's largest pictures are decoded.
target_link_options(zhuxi PRIVATE
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=32MB -sMEMORY_GROWTH_LINEAR_STEP=4MB)

# The two content packages, split by what the title scene refers to.
set(packages ${site}/title.data ${site}/title.js ${site}/rest.data ${site}/rest.js)
file(GLOB_RECURSE content_files CONFIGURE_DEPENDS ${ZHUXI_WEB_CONTENT}/scenes/* ${ZHUXI_WEB_CONTENT}/resources/*)
add_custom_command(OUTPUT ${packages}
    COMMAND ${Python3_EXECUTABLE} ${page_dir}/pack_content.py ${ZHUXI_WEB_CONTENT} ${site}
            ${CMAKE_BINARY_DIR}/content-packs ${ZHUXI_NATIVE_GAME}
    DEPENDS ${page_dir}/pack_content.py ${content_files} ${ZHUXI_NATIVE_GAME}
    COMMENT "Packing the content for the page")

# Icons drawn from the title's art.
set(title_art ${PROJECT_SOURCE_DIR}/content/resources/BG/Title.svg)
set(icons ${site}/icon-192.png ${site}/icon-512.png)
add_custom_command(OUTPUT ${icons}
    COMMAND ${Python3_EXECUTABLE} ${page_dir}/make_icon.py ${title_art} 192 ${site}/icon-192.png
    COMMAND ${Python3_EXECUTABLE} ${page_dir}/make_icon.py ${title_art} 512 ${site}/icon-512.png
    DEPENDS ${page_dir}/make_icon.py ${title_art}
    COMMENT "Drawing the app icons")

set(page_files index.html page.js manifest.webmanifest)
set(copied "")
foreach(name IN LISTS page_files)
    add_custom_command(OUTPUT ${site}/${name}
        COMMAND ${CMAKE_COMMAND} -E copy ${page_dir}/${name} ${site}/${name}
        DEPENDS ${page_dir}/${name})
    list(APPEND copied ${site}/${name})
endforeach()

# Compressed copies beside the larger files, for hosts that serve precompressed files (and for
# tools/web/static_server.mjs). The worker is left out: it is written on every build and is small.
find_program(BROTLI brotli REQUIRED)
find_program(GZIP gzip REQUIRED)
set(compressed "")
foreach(file IN ITEMS ${site}/zhuxi.js ${site}/zhuxi.wasm ${site}/music_decoder.js
                      ${site}/music_decoder.wasm ${packages} ${copied})
    # The programs' files are their links'; naming the target waits for it.
    if(file MATCHES "/zhuxi\\.(js|wasm)$")
        set(made_by zhuxi)
    elseif(file MATCHES "/music_decoder\\.(js|wasm)$")
        set(made_by zhuxi_music_decoder)
    else()
        set(made_by ${file})
    endif()
    add_custom_command(OUTPUT ${file}.br ${file}.gz
        COMMAND ${BROTLI} --force --quality=11 --output=${file}.br ${file}
        COMMAND ${GZIP} -9 --no-name --keep --force ${file}
        DEPENDS ${made_by})
    list(APPEND compressed ${file}.br ${file}.gz)
endforeach()

# The offline worker names every file of the site and a version drawn from their contents, so
# that a changed game replaces the cached one.
add_custom_target(zhuxi_page ALL
    COMMAND ${Python3_EXECUTABLE} ${page_dir}/write_worker.py ${page_dir}/sw.js ${site}
    DEPENDS zhuxi zhuxi_music_player ${packages} ${icons} ${copied} ${compressed} ${page_dir}/write_worker.py ${page_dir}/sw.js
    COMMENT "Writing the offline worker")
