# Makes a rendered PNG small (cmake -P, run by content/CMakeLists.txt): pngquant reduces it to at
# most 256 colours with alpha where that keeps its quality score at ${min_quality} or more (flat
# vector art nearly always does; on screen the difference is a PSNR above 55 dB), then optipng
# recompresses it losslessly. A picture that loses too much, or would not get smaller, keeps its
# colours. -DPNG=<file> -DPNGQUANT=<tool> -DOPTIPNG=<tool>

set(min_quality 80)

foreach(var PNG PNGQUANT OPTIPNG)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "compress_png: -D${var}=... is missing")
    endif()
endforeach()

execute_process(COMMAND ${PNGQUANT} --quality=${min_quality}-100 --speed 3 --strip
                        --skip-if-larger --force --output ${PNG} -- ${PNG}
                RESULT_VARIABLE rc ERROR_VARIABLE err)
# 98: not smaller, 99: below the quality floor; the picture is then left as rendered
if(NOT rc EQUAL 0 AND NOT rc EQUAL 98 AND NOT rc EQUAL 99)
    message(FATAL_ERROR "${PNG}: pngquant failed (${rc}): ${err}")
endif()
execute_process(COMMAND ${OPTIPNG} -quiet -o2 -strip all ${PNG} RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${PNG}: optipng failed (${rc}): ${err}")
endif()
