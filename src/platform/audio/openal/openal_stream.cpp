#include "platform/audio/openal/openal_stream.h"

#include <algorithm>

namespace platform {
namespace {

// 1.5 s queued at most: enough to ride out a slow frame, small enough to keep memory flat. Not
// smaller buffers: the web's OpenAL walks the whole queue at each one queued or taken off.
constexpr int kChunksPerSecond = 4;
constexpr int kBuffers = kChunksPerSecond * 3 / 2;
// Less than half a second queued is low: a pump then decodes up to half a second at once.
constexpr int kLowChunks = kChunksPerSecond / 2;
constexpr int kChunksPerPump = kChunksPerSecond / 2;
// Otherwise a pump decodes an eighth of a second once that much is lacking, about one frame in
// eight: the decoder's tables are cold at each call, and a packet's worth in every frame took a
// third to a half more CPU for the same music than this; a slice is well under a millisecond.
constexpr int kSlicesPerChunk = 2;

ALenum formatOf(const ClipFormat& format) {
    return format.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
}

}  // namespace

OpenAlStream::~OpenAlStream() {
    stop();
    if (!buffers_.empty()) {
        alDeleteBuffers(static_cast<ALsizei>(buffers_.size()), buffers_.data());
    }
}

Result<void> OpenAlStream::start(ALuint source, std::unique_ptr<ClipStream> in, std::int64_t frame,
                                 bool loop) {
    stop();
    if (buffers_.empty()) {
        buffers_.resize(kBuffers);
        alGetError();
        alGenBuffers(kBuffers, buffers_.data());
        if (alGetError() != AL_NO_ERROR) {
            buffers_.clear();
            return Error{"no OpenAL buffers to stream into"};
        }
    }
    source_ = source;
    in_ = std::move(in);
    loop_ = loop;
    chunk_ = std::max(in_->format().sampleRate / kChunksPerSecond, 256);
    filling_.resize(static_cast<std::size_t>(chunk_ * in_->format().channels));
    spare_ = buffers_;
    alSourcei(source_, AL_LOOPING, AL_FALSE);
    Result<void> sought = seek(frame);
    if (!sought) {
        stop();
    }
    return sought;
}

void OpenAlStream::stop() {
    if (!in_) {
        return;
    }
    alSourceStop(source_);
    unqueueAll();
    in_.reset();
}

void OpenAlStream::unqueueAll() {
    // A stopped source counts every queued buffer as processed.
    alSourcei(source_, AL_BUFFER, 0);
    queued_.clear();
    spare_ = buffers_;
    filled_ = 0;
}

bool OpenAlStream::playing() const {
    if (!in_) {
        return false;
    }
    ALint state = AL_STOPPED;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    return state != AL_STOPPED || !ended_ || filled_ > 0;
}

double OpenAlStream::position() const {
    const ClipFormat& format = in_->format();
    std::int64_t frame = filled_ > 0 ? fillStart_ : nextFrame_;
    if (!queued_.empty()) {
        ALint offset = 0;
        alGetSourcei(source_, AL_SAMPLE_OFFSET, &offset);
        frame = (queued_.front().start + offset) % format.frames;
    }
    return double(frame) / format.sampleRate;
}

float OpenAlStream::gain() const {
    ALfloat gain = 0;
    alGetSourcef(source_, AL_GAIN, &gain);
    return gain;
}

float OpenAlStream::pitch() const {
    ALfloat pitch = 0;
    alGetSourcef(source_, AL_PITCH, &pitch);
    return pitch;
}

Result<void> OpenAlStream::seek(std::int64_t frame) {
    ALint state = AL_INITIAL;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    alSourceStop(source_);
    unqueueAll();
    Result<std::int64_t> at = in_->seek(frame);
    if (!at) {
        return Error{at.error()};
    }
    nextFrame_ = *at;
    ended_ = false;
    if (Result<void> filled = fill(); !filled) {
        return filled;
    }
    alSourcePlay(source_);
    if (state == AL_PAUSED) {
        alSourcePause(source_);
    }
    return {};
}

Result<void> OpenAlStream::pump() {
    if (!in_) {
        return {};
    }
    ALint processed = 0;
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0 && !queued_.empty(); --processed) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(source_, 1, &buffer);
        spare_.push_back(buffer);
        queued_.pop_front();
    }
    if (Result<void> filled = fill(); !filled) {
        stop();
        return filled;
    }
    ALint state = AL_STOPPED;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    if (state == AL_STOPPED && !queued_.empty()) {
        alSourcePlay(source_);  // it ran dry during a long frame
    }
    return {};
}

std::int64_t OpenAlStream::framesAhead() const {
    if (queued_.empty()) {
        return 0;
    }
    std::int64_t total = 0;
    for (const Queued& q : queued_) {
        total += q.frames;
    }
    ALint offset = 0;  // from the first buffer still queued: those played were taken off
    alGetSourcei(source_, AL_SAMPLE_OFFSET, &offset);
    return std::max<std::int64_t>(total - offset, 0);
}

Result<void> OpenAlStream::fill() {
    if (Result<void> queued = queueFilled(); !queued) {
        return queued;
    }
    const std::int64_t ahead = framesAhead();
    const std::int64_t lack = std::int64_t{kBuffers} * chunk_ - ahead - filled_;
    const std::int64_t slice = chunk_ / kSlicesPerChunk;
    std::int64_t budget = ahead < kLowChunks * chunk_ ? std::min(lack, kChunksPerPump * chunk_)
                          : lack >= slice             ? slice
                                                      : 0;
    // Decoding goes on while every buffer is queued: the one being filled waits for the next
    // to be played.
    while (budget > 0 && !ended_ && filled_ < chunk_) {
        const std::int64_t frames = std::min(budget, chunk_ - filled_);
        if (Result<void> decoded = decode(frames); !decoded) {
            return decoded;
        }
        budget -= frames;
        if (Result<void> queued = queueFilled(); !queued) {
            return queued;
        }
    }
    return {};
}

Result<void> OpenAlStream::decode(std::int64_t frames) {
    const int channels = in_->format().channels;
    if (filled_ == 0) {
        fillStart_ = nextFrame_;
    }
    bool wrapped = false;
    while (frames > 0) {
        Result<std::int64_t> read = in_->read(filling_.data() + filled_ * channels, frames);
        if (!read) {
            return Error{read.error()};
        }
        filled_ += *read;
        nextFrame_ += *read;
        frames -= *read;
        if (*read > 0) {
            wrapped = false;
            continue;
        }
        if (!loop_ || wrapped) {  // the end, or a clip that gives nothing from its start
            ended_ = true;
            break;
        }
        Result<std::int64_t> at = in_->seek(0);
        if (!at) {
            return Error{at.error()};
        }
        nextFrame_ = 0;
        wrapped = true;
    }
    return {};
}

Result<void> OpenAlStream::queueFilled() {
    if (filled_ == 0 || (filled_ < chunk_ && !ended_) || spare_.empty()) {
        return {};
    }
    const ClipFormat& format = in_->format();
    const ALuint buffer = spare_.back();
    alGetError();
    alBufferData(buffer, formatOf(format), filling_.data(),
                 static_cast<ALsizei>(filled_ * format.channels * sizeof(std::int16_t)),
                 format.sampleRate);
    alSourceQueueBuffers(source_, 1, &buffer);
    if (alGetError() != AL_NO_ERROR) {
        return Error{"OpenAL refused a chunk of its samples"};
    }
    spare_.pop_back();
    queued_.push_back({fillStart_, filled_});
    filled_ = 0;
    return {};
}

}  // namespace platform
