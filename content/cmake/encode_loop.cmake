# The encode step of a loop, included by render_music.cmake: the levelled 16-bit WAV becomes
# Ogg Opus at BITRATE kbit/s (OPUSENC; PYTHON runs opus_preroll.py).
# - Opus plays at 48 kHz only, so the loop is resampled to it first, over three copies end to
#   end: the filter sees the loop's own start after its end and its end before its start, as
#   the player does at the seam.
# - The encoder is given the loop's last 250 ms before its start, which the header then marks
#   as lead-in (pre-skip): the decoder, which takes some 200 ms to settle from silence, starts
#   the loop as it does when the loop wraps.
# The 48 kHz loop is kept in WORK (NAME.48k.wav) for tools/audio_quality.py.

set(opus_rate 48000)
set(opus_lead 12000)

function(encode_loop levelled length out)
    math(EXPR opus_length "(${length} * ${opus_rate} * 2 + ${rate}) / (${rate} * 2)")
    math(EXPR lead_start "${opus_length} - ${opus_lead}")
    math(EXPR lead_length "${opus_length} + ${opus_lead}")
    set(led ${WORK}/${name}.48k-lead.wav)
    set(resampled ${WORK}/${name}.48k.wav)
    run("sox rate" ${SOX} -R ${levelled} ${levelled} ${levelled} -b 16 ${led}
        rate -v ${opus_rate} trim ${lead_start}s ${lead_length}s)
    run("sox trim" ${SOX} ${led} ${resampled} trim ${opus_lead}s)
    samples_of(${resampled} resampled_length)
    if(NOT resampled_length EQUAL opus_length)
        message(FATAL_ERROR "${ABC}: the 48 kHz loop came out ${resampled_length} samples, "
                            "not ${opus_length}")
    endif()
    set(encoded ${WORK}/${name}.lead.opus)
    run("opusenc" ${OPUSENC} --quiet --bitrate ${BITRATE} --padding 0 --discard-comments
        ${led} ${encoded})
    run("opus_preroll.py" ${PYTHON} ${CMAKE_CURRENT_LIST_DIR}/opus_preroll.py ${encoded} ${out}
        ${opus_lead})
endfunction()
