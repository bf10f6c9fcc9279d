/*
 * Decodes PNG files on a background thread, in order of request, and keeps the results until they
 * are taken. A key passes from `queue_` through `decoding_` to `done_`, all guarded by `mutex_`,
 * while decoding on that thread runs unlocked. `wake_` tells the thread of new work or freed
 * memory, and `decoded_` tells a waiting `take` that a decode finished. Decoding ahead pauses
 * while finished and taken pictures together reach the byte limit.
 */
#include "platform/render/picture_loader.h"

#include <algorithm>
#include <system_error>

namespace platform {

PictureLoader::PictureLoader() = default;

void PictureLoader::startThread() {
    // Read without the mutex, so requests should come from one thread.
    if (thread_.joinable() || noThread_) {
        return;
    }
    try {
        thread_ = std::thread([this] { work(); });
    } catch (const std::system_error&) {
        noThread_ = true;  // a single-threaded web build: `ready` and `take` decode in place
    }
}

PictureLoader::~PictureLoader() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so the thread cannot miss it between testing its condition and going
        // to sleep. A decode already running is finished before the join returns.
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void PictureLoader::request(const std::string& key, std::filesystem::path file) {
    startThread();
    {
        std::lock_guard lock(mutex_);
        // A key waiting, being decoded or finished is not queued twice; once taken it can be
        // requested afresh.
        const bool known =
            decoding_ == key || findDone(key) != done_.end() ||
            std::any_of(queue_.begin(), queue_.end(), [&](const Job& j) { return j.key == key; });
        if (known) {
            return;
        }
        queue_.push_back({key, std::move(file)});
    }
    wake_.notify_one();
}

std::deque<PictureLoader::Done>::iterator PictureLoader::findDone(const std::string& key) {
    return std::find_if(done_.begin(), done_.end(), [&](const Done& d) { return d.key == key; });
}

// The caller holds the mutex. An empty outer optional means there is no result for the key; an
// empty inner one means the file was tried and gave no picture.
std::optional<std::optional<Bitmap>> PictureLoader::popDone(const std::string& key) {
    const auto it = findDone(key);
    if (it == done_.end()) {
        return std::nullopt;
    }
    decodedBytes_ -= bytesOf(*it);
    std::optional<Bitmap> picture = std::move(it->picture);
    done_.erase(it);
    wake_.notify_one();
    return picture;
}

std::optional<std::optional<Bitmap>> PictureLoader::takeToHold(const std::string& key) {
    std::lock_guard lock(mutex_);
    const auto it = findDone(key);
    if (it != done_.end()) {
        // Counted as taken before `popDone` subtracts it from the decoded bytes; otherwise the
        // thread would see room that the caller is still using. The figure stands until the next
        // `setTakenBytes`.
        takenBytes_ = bytesOf(*it);
    }
    return popDone(key);
}

std::optional<std::optional<Bitmap>> PictureLoader::take(const std::string& key) {
    std::unique_lock lock(mutex_);
    const auto queued =
        std::find_if(queue_.begin(), queue_.end(), [&](const Job& j) { return j.key == key; });
    if (queued != queue_.end()) {
        // Needed now: faster to decode it here than to wait behind the others.
        const std::filesystem::path file = queued->file;
        queue_.erase(queued);
        // Unlocked so that the thread can go on with other pictures during this decode.
        lock.unlock();
        return loadPng(file);
    }
    // Waits only if this very key is being decoded. A key that was never requested passes straight
    // through and gives an empty result.
    decoded_.wait(lock, [&] { return decoding_ != key; });
    return popDone(key);
}

std::vector<std::string> PictureLoader::ready() {
    std::lock_guard lock(mutex_);
    // Without a thread each call decodes one picture, which spreads the work over the calls.
    if (!thread_.joinable() && !queue_.empty()) {
        done_.push_back({queue_.front().key, loadPng(queue_.front().file)});
        decodedBytes_ += bytesOf(done_.back());
        queue_.pop_front();
    }
    std::vector<std::string> keys;
    keys.reserve(done_.size());
    for (const Done& d : done_) {
        keys.push_back(d.key);
    }
    return keys;
}

void PictureLoader::setTakenBytes(std::size_t bytes) {
    std::lock_guard lock(mutex_);
    // Only fewer bytes held can let the next decode start: the texture cache says so every
    // frame, and waking the thread for nothing cost the frame a system call and a switch.
    const bool fewer = bytes < takenBytes_;
    takenBytes_ = bytes;
    if (fewer) {
        wake_.notify_one();
    }
}

bool PictureLoader::idle() const {
    std::lock_guard lock(mutex_);
    return queue_.empty() && done_.empty() && decoding_.empty();
}

void PictureLoader::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] {
            // The limit is tested before a decode, whose size is not yet known, so the total can
            // pass it by one picture.
            return stopping_ ||
                   (!queue_.empty() && decodedBytes_ + takenBytes_ < kMostDecodedAhead);
        });
        if (stopping_) {
            releaseDecoderThreadState();
            return;
        }
        Job job = std::move(queue_.front());
        queue_.pop_front();
        // Set before unlocking, so that `request` and `take` still find the key after it has left
        // the queue.
        decoding_ = job.key;
        lock.unlock();
        std::optional<Bitmap> picture = loadPng(job.file);
        lock.lock();
        // Clearing the key and storing the result happen under one lock, so a `take` that wakes
        // finds the picture in `done_`.
        decoding_.clear();
        done_.push_back({std::move(job.key), std::move(picture)});
        decodedBytes_ += bytesOf(done_.back());
        decoded_.notify_all();
    }
}

}  // namespace platform
