# The page's music player: the worklet stream backend in the game, its main-thread half (a JS
# library linked into the game), and beside the page the worker, its own small Opus decoder and
# the worklet. zhuxi_music_player makes the files in ${CMAKE_BINARY_DIR}/site.
set(music_web ${CMAKE_CURRENT_SOURCE_DIR}/web)
target_sources(platform PRIVATE web/worklet_stream.cpp)
target_link_options(platform INTERFACE "SHELL:--js-library ${music_web}/music_voices.js")
set_property(TARGET platform APPEND PROPERTY INTERFACE_LINK_DEPENDS ${music_web}/music_voices.js)

set(music_site ${CMAKE_BINARY_DIR}/site)
add_executable(zhuxi_music_decoder web/music_decoder.c)
target_link_libraries(zhuxi_music_decoder PRIVATE PkgConfig::OPUSFILE)
set_target_properties(zhuxi_music_decoder PROPERTIES OUTPUT_NAME music_decoder SUFFIX ".js"
                      RUNTIME_OUTPUT_DIRECTORY ${music_site})
target_link_options(zhuxi_music_decoder PRIVATE
    -sMODULARIZE=1 -sEXPORT_NAME=MusicDecoder -sENVIRONMENT=worker -sALLOW_MEMORY_GROWTH=1
    -sINITIAL_MEMORY=4MB -sTOTAL_STACK=512KB -sFILESYSTEM=0 "SHELL:-sEXPORTED_FUNCTIONS=[_malloc,_free]")

set(music_scripts "")
foreach(name IN ITEMS music_worker.js music_worklet.js)
    add_custom_command(OUTPUT ${music_site}/${name}
        COMMAND ${CMAKE_COMMAND} -E copy ${music_web}/${name} ${music_site}/${name}
        DEPENDS ${music_web}/${name})
    list(APPEND music_scripts ${music_site}/${name})
endforeach()
add_custom_target(zhuxi_music_player ALL DEPENDS zhuxi_music_decoder ${music_scripts})
