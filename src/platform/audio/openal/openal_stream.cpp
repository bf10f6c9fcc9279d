#include "platform/audio/openal/openal_stream.h"

#include <algorithm>

namespace platform {
namespace {

// 1.5 s queued at most: enough to ride out a slow frame, small enough to keep memory flat.
constexpr int kBuffers = 6;
constexpr int kChunksPerSecond = 4;
// Decoding is spread over frames: at most this many chunks a pump (and when starting).
constexpr int kChunksPerPump = 2;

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
}

bool OpenAlStream::playing() const {
    if (!in_) {
        return false;
    }
    ALint state = AL_STOPPED;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    return state != AL_STOPPED || !ended_;
}

double OpenAlStream::position() const {
    const ClipFormat& format = in_->format();
    std::int64_t frame = nextFrame_;
    if (!queued_.empty()) {
        ALint offset = 0;
        alGetSourcei(source_, AL_SAMPLE_OFFSET, &offset);
        frame = (queued_.front() + offset) % format.frames;
    }
    return double(frame) / format.sampleRate;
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
    for (int i = 0; i < kChunksPerPump && !ended_; ++i) {
        if (Result<void> queued = queueNext(); !queued) {
            return queued;
        }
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
    for (int i = 0; i < kChunksPerPump && !ended_ && !spare_.empty(); ++i) {
        if (Result<void> queued = queueNext(); !queued) {
            stop();
            return queued;
        }
    }
    ALint state = AL_STOPPED;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    if (state == AL_STOPPED && !queued_.empty()) {
        alSourcePlay(source_);  // it ran dry during a long frame
    }
    return {};
}

Result<void> OpenAlStream::queueNext() {
    const ClipFormat& format = in_->format();
    const std::int64_t chunk = std::max(format.sampleRate / kChunksPerSecond, 256);
    scratch_.resize(static_cast<std::size_t>(chunk * format.channels));
    const std::int64_t startFrame = nextFrame_;
    std::int64_t filled = 0;
    bool wrapped = false;
    while (filled < chunk) {
        Result<std::int64_t> read =
            in_->read(scratch_.data() + filled * format.channels, chunk - filled);
        if (!read) {
            return Error{read.error()};
        }
        filled += *read;
        nextFrame_ += *read;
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
    if (filled == 0) {
        return {};
    }
    const ALuint buffer = spare_.back();
    alGetError();
    alBufferData(buffer, formatOf(format), scratch_.data(),
                 static_cast<ALsizei>(filled * format.channels * sizeof(std::int16_t)),
                 format.sampleRate);
    alSourceQueueBuffers(source_, 1, &buffer);
    if (alGetError() != AL_NO_ERROR) {
        return Error{"OpenAL refused a chunk of its samples"};
    }
    spare_.pop_back();
    queued_.push_back(startFrame);
    return {};
}

}  // namespace platform
