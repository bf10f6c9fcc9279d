/*
 * Drives one voice of the page's music player through the C functions of music_voices.js. A
 * successful start() takes a voice, the setters forward changes to it and keep a copy for the
 * getters, and stop() gives it up; a negative voice_ means nothing is held.
 */
#include "platform/audio/web/worklet_stream.h"

#include <utility>

// music_voices.js
extern "C" {
int zhuxi_music_start(int voice, const char* file, double frames, double frame, int loop,
                      float gain, float pitch);
void zhuxi_music_stop(int voice);
void zhuxi_music_seek(int voice, double frame);
void zhuxi_music_set_loop(int voice, int loop);
void zhuxi_music_set_gain(int voice, float gain);
void zhuxi_music_set_pitch(int voice, float pitch);
int zhuxi_music_playing(int voice);
double zhuxi_music_position(int voice);
}

namespace platform {

Result<void> WorkletStream::start(int voice, const ClipInfo& clip, std::int64_t frame, bool loop,
                                  float gain, float pitch) {
    // Runs before the page is asked, so a failed start leaves the stream stopped, with the old
    // clip gone.
    stop();
    // Frames cross as double, which holds whole numbers exactly up to 2^53.
    if (zhuxi_music_start(voice, clip.file.c_str(), double(clip.frames), double(frame),
                          loop ? 1 : 0, gain, pitch) == 0) {
        return Error{"the page has no audio worklet to stream it to"};
    }
    voice_ = voice;
    sampleRate_ = clip.sampleRate;
    loop_ = loop;
    gain_ = gain;
    pitch_ = pitch;
    return {};
}

void WorkletStream::stop() {
    if (voice_ >= 0) {
        // The exchange clears voice_, so a second stop(), or the destructor after one, does
        // nothing.
        zhuxi_music_stop(std::exchange(voice_, -1));
    }
}

bool WorkletStream::playing() const {
    return voice_ >= 0 && zhuxi_music_playing(voice_) == 1;
}

double WorkletStream::position() const {
    // The page counts in frames: 66150 at 44100 Hz gives 1.5 seconds. Before the first start the
    // rate is 0 and so is the result.
    return sampleRate_ > 0 ? zhuxi_music_position(voice_) / sampleRate_ : 0;
}

Result<void> WorkletStream::seek(std::int64_t frame) {
    zhuxi_music_seek(voice_, double(frame));
    return {};
}

void WorkletStream::setLoop(bool loop) {
    loop_ = loop;
    zhuxi_music_set_loop(voice_, loop ? 1 : 0);
}

void WorkletStream::setGain(float gain) {
    gain_ = gain;
    zhuxi_music_set_gain(voice_, gain);
}

void WorkletStream::setPitch(float pitch) {
    pitch_ = pitch;
    zhuxi_music_set_pitch(voice_, pitch);
}

}  // namespace platform
