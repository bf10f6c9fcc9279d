/*
 * Moves play positions on by elapsed time without making sound. Starting a voice replaces its
 * whole state, and one that is stopped or runs out goes back to position 0 but keeps its gain and
 * pitch.
 */
#include "platform/audio/silent_voices.h"

#include <cmath>

namespace platform {

void SilentVoices::start(int voice, double offset, double length, float gain, float pitch,
                         bool loop) {
    at(voice) = {true, offset, length, gain, pitch, loop};
}

void SilentVoices::stop(int voice) {
    Voice& v = at(voice);
    v.playing = false;
    v.position = 0;
}

void SilentVoices::advance(double seconds) {
    for (Voice& v : voices_) {
        if (!v.playing) {
            continue;
        }
        v.position += seconds * v.pitch;
        if (v.position < v.length) {
            continue;
        }
        if (v.loop) {
            // Keeps the overshoot, so a 2 s loop that reaches 2.5 s carries on from 0.5 s.
            v.position = std::fmod(v.position, v.length);
        } else {
            v.playing = false;
            v.position = 0;
        }
    }
}

}  // namespace platform
