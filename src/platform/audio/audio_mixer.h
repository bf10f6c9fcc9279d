#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace platform {

class Log;

/// The mixer groups a source can feed; each is controlled by the exposed parameter of the
/// same name.
enum class AudioGroup : std::int32_t { Bgm = 0, Se = 1 };

inline constexpr std::array<std::string_view, 2> kAudioGroupNames{"BGM", "Se"};

/// A group at or below this level is silent.
inline constexpr float kSilenceDb = -80.0f;
/// Fixed amplification of the listener, so that groups can be raised to +4 dB while every
/// source gain stays within [0, 1] (OpenAL clamps source gains to 1).
inline constexpr float kListenerHeadroomDb = 4.0f;

/// Gain given to a source (each of its voices) of `volume` (0..1) in a group set to `groupDb`:
///
///     dB <= -80:  0
///     otherwise:  clamp(volume * 10^((dB - 4) / 20), 0, 1)
///
/// With the listener gain 10^(4/20) on top, what is heard is volume * 10^(dB / 20) for any
/// level up to +4 dB; louder levels are held at what +4 dB gives a full-volume source.
float sourceGain(float volume, float groupDb);

/// 10^(4/20), about 1.585.
float listenerGain();

/// The music and effect groups and their exposed parameters "BGM" and "Se", in dB (0 dB at
/// first). Any change reaches the voices that are sounding at once.
class AudioMixer {
public:
    explicit AudioMixer(Log& log) : log_(&log) {}

    /// Sets the parameter `name` ("BGM" or "Se") to `dB`. An unknown name or a value that is
    /// not a number is logged and changes nothing; false then.
    bool setFloat(std::string_view name, float dB);
    /// The parameter's value, or none for an unknown name.
    std::optional<float> getFloat(std::string_view name) const;

    float groupDb(AudioGroup group) const { return db_[index(group)]; }
    void setGroupDb(AudioGroup group, float dB);

    /// Called after every change (the device re-applies voice gains).
    void setChangeObserver(std::function<void()> observer) { changed_ = std::move(observer); }

private:
    static std::size_t index(AudioGroup group) { return static_cast<std::size_t>(group); }

    Log* log_;
    std::array<float, 2> db_{0, 0};
    std::function<void()> changed_;
};

}  // namespace platform
