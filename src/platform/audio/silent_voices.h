#pragma once

#include <cstddef>
#include <vector>

namespace platform {

/// Voices that sound nowhere but keep what a sounding one would: gain, pitch, loop and a play
/// position that `advance` moves on by the clock times the pitch, wrapping when looping and
/// ending at the clip's end otherwise.
class SilentVoices {
public:
    explicit SilentVoices(int count) : voices_(static_cast<std::size_t>(count)) {}

    void start(int voice, double offset, double length, float gain, float pitch, bool loop);
    void stop(int voice);
    void advance(double seconds);

    bool playing(int voice) const { return at(voice).playing; }
    double position(int voice) const { return at(voice).position; }
    float gain(int voice) const { return at(voice).gain; }
    float pitch(int voice) const { return at(voice).pitch; }
    bool loops(int voice) const { return at(voice).loop; }
    void setPosition(int voice, double seconds) { at(voice).position = seconds; }
    void setGain(int voice, float gain) { at(voice).gain = gain; }
    void setPitch(int voice, float pitch) { at(voice).pitch = pitch; }
    void setLoop(int voice, bool loop) { at(voice).loop = loop; }

private:
    struct Voice {
        bool playing = false;
        double position = 0;
        double length = 0;
        float gain = 0;
        float pitch = 1;
        bool loop = false;
    };

    Voice& at(int voice) { return voices_[static_cast<std::size_t>(voice)]; }
    const Voice& at(int voice) const { return voices_[static_cast<std::size_t>(voice)]; }

    std::vector<Voice> voices_;
};

}  // namespace platform
