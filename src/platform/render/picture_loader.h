#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/render/bitmap.h"

namespace platform {

/// Decodes PNG files on a thread of its own, in the order they were asked for, so that a new
/// scene's pictures are read while frames go on. The thread starts with the first request
/// (headless runs, which may fork, never make one). It decodes ahead only while the pictures
/// waiting to be taken are small, so that a scene's large ones are never all in memory at once
/// beside their textures. Where no thread can be started, `ready` and `take` decode on the
/// caller's thread instead.
class PictureLoader {
public:
    PictureLoader();
    ~PictureLoader();
    PictureLoader(const PictureLoader&) = delete;
    PictureLoader& operator=(const PictureLoader&) = delete;

    /// Queues `file` under `key` unless it is queued or decoded already.
    void request(const std::string& key, std::filesystem::path file);
    /// The decoded picture of `key` if it is ready; none otherwise (still waiting, or unknown).
    /// Its bytes count as held (`setTakenBytes`) from the same step on, so that the next large
    /// picture is not started before the caller says what it still holds.
    std::optional<std::optional<Bitmap>> takeToHold(const std::string& key);
    /// The picture of `key`: waits for it when it is being decoded, decodes it here when it
    /// is still queued. The outer none: `key` was never requested.
    std::optional<std::optional<Bitmap>> take(const std::string& key);
    /// Keys that are decoded and waiting to be taken, in the order they were requested.
    /// Without a thread, each call first decodes the next queued picture here.
    std::vector<std::string> ready();
    /// Whether nothing is queued, being decoded, or decoded and waiting to be taken.
    bool idle() const;
    /// Forgets every key not in `keep` (queued or decoded).
    template <class Keep>
    void forgetUnless(Keep keep) {
        std::lock_guard lock(mutex_);
        for (auto it = queue_.begin(); it != queue_.end();) {
            it = keep(it->key) ? std::next(it) : queue_.erase(it);
        }
        for (auto it = done_.begin(); it != done_.end();) {
            if (keep(it->key)) {
                ++it;
            } else {
                decodedBytes_ -= bytesOf(*it);
                it = done_.erase(it);
            }
        }
        wake_.notify_one();
    }

    /// Bytes of decoded pictures taken but still held by the caller (a picture going up in
    /// bands): they count with those waiting, so no large picture is decoded beside it.
    void setTakenBytes(std::size_t bytes);

    /// Decoded pictures waiting to be taken above this hold the next decode back.
    static constexpr std::size_t kMostDecodedAhead = std::size_t{8} << 20;

private:
    struct Job {
        std::string key;
        std::filesystem::path file;
    };
    struct Done {
        std::string key;
        std::optional<Bitmap> picture;
    };

    static std::size_t bytesOf(const Done& d) {
        return d.picture ? d.picture->pixels.size() * sizeof(Rgba8) : 0;
    }
    void startThread();
    void work();
    std::deque<Done>::iterator findDone(const std::string& key);
    /// The decoded picture of `key`, taken out; the caller holds the lock.
    std::optional<std::optional<Bitmap>> popDone(const std::string& key);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable decoded_;
    std::deque<Job> queue_;
    std::deque<Done> done_;
    std::size_t decodedBytes_ = 0;  // of done_
    std::size_t takenBytes_ = 0;
    std::string decoding_;  // the key on the thread now; empty when idle
    bool stopping_ = false;
    bool noThread_ = false;
    std::thread thread_;
};

}  // namespace platform
