/*
 * Answers reads from rows held in memory and hands changed rows to the backend in batches. A set
 * goes through `assign`, which updates the row, notes its key as unsaved, then flushes, sets a
 * deadline or leaves the batch to the open transaction. The index and the unsaved set only view
 * key strings owned by the row map, so a row must not be erased while either refers to it.
 */
#include "platform/store/progress_store.h"

#include <cassert>
#include <utility>
#include "platform/math/number_text.h"

namespace platform {
namespace {

using Rows = std::map<std::string, StoreValue, std::less<>>;
using Index = std::unordered_map<std::string_view, Rows::iterator>;

bool holds(const StoreValue& held, std::int32_t value) {
    const auto* current = std::get_if<std::int32_t>(&held);
    return current != nullptr && *current == value;
}

// Bitwise, so that 0.0 and -0.0 count as different values and a NaN as equal to itself.
bool holds(const StoreValue& held, float value) {
    const auto* current = std::get_if<float>(&held);
    return current != nullptr && floatBits(*current) == floatBits(value);
}

bool holds(const StoreValue& held, std::string_view value) {
    const auto* current = std::get_if<std::string>(&held);
    return current != nullptr && *current == value;
}

StoreValue toValue(std::int32_t value) {
    return StoreValue(std::in_place_type<std::int32_t>, value);
}
StoreValue toValue(float value) {
    return StoreValue(std::in_place_type<float>, value);
}
StoreValue toValue(std::string_view value) {
    return StoreValue(std::in_place_type<std::string>, value);
}

// Null both for a missing key and for a value of another type, so the getters fall back to their
// default in either case.
template <class T>
const T* find(const Index& index, std::string_view key) {
    const auto found = index.find(key);
    return found == index.end() ? nullptr : std::get_if<T>(&found->second->second);
}

}  // namespace

ProgressStore::Transaction::Transaction(ProgressStore& store) : store_(store) {
    ++store_.openTransactions_;
}

ProgressStore::Transaction::~Transaction() {
    // With two transactions open, the inner end takes the count from 2 to 1 and writes nothing;
    // the outer takes it to 0 and flushes.
    if (--store_.openTransactions_ == 0) {
        store_.flush();
    }
}

ProgressStore::ProgressStore(std::unique_ptr<StoreBackend> backend) : backend_(std::move(backend)) {
    assert(backend_ != nullptr && "ProgressStore needs a backend");
    rows_ = backend_->loadAll();
    index_.reserve(rows_.size());
    for (auto row = rows_.begin(); row != rows_.end(); ++row) {
        index_.emplace(row->first, row);
    }
}

std::int32_t ProgressStore::getInt(std::string_view key) const {
    const auto* value = find<std::int32_t>(index_, key);
    return value != nullptr ? *value : 0;
}

float ProgressStore::getFloat(std::string_view key) const {
    const auto* value = find<float>(index_, key);
    return value != nullptr ? *value : 0.0f;
}

std::string ProgressStore::getString(std::string_view key) const {
    const auto* value = find<std::string>(index_, key);
    return value != nullptr ? *value : std::string();
}

ProgressStore::~ProgressStore() {
    if (soonDue_ && openTransactions_ == 0) {
        flush();
    }
}

// The unchanged case returns before anything is built, so that it costs one lookup.
template <class T>
void ProgressStore::assign(std::string_view key, const T& value, Save when) {
    Rows::iterator row;
    if (const auto found = index_.find(key); found != index_.end()) {
        row = found->second;
        if (holds(row->second, value)) {
            return;
        }
        row->second = toValue(value);
    } else {
        row = rows_.emplace(std::string(key), toValue(value)).first;
        // The view must be of the row's own key: the caller's characters may be gone after the
        // call.
        index_.emplace(row->first, row);
    }
    unsaved_.insert(row->first);
    if (when == Save::Soon) {
        // A deadline already set is not pushed back, or a value changing every frame would never
        // be due: a first change at 10.0 is due at 10.25, and one at 10.2 goes with it.
        if (!soonDue_) {
            soonDue_ = runTime_ + kSoonSeconds;
        }
    } else if (openTransactions_ == 0) {
        flush();
    }
}

void ProgressStore::flush() {
    // The batch takes in every unsaved key, so nothing is left to wait for. After a failed write
    // the keys stay but no deadline does; the next flush tries them again.
    soonDue_.reset();
    if (unsaved_.empty()) {
        return;
    }
    std::vector<StoreRow> batch;
    batch.reserve(unsaved_.size());
    for (const std::string_view key : unsaved_) {
        batch.push_back({key, &index_.at(key)->second});
    }
    failing_ = !backend_->write(batch);
    if (!failing_) {
        unsaved_.clear();
    }
}

void ProgressStore::setInt(std::string_view key, std::int32_t value, Save when) {
    assign(key, value, when);
}

void ProgressStore::setFloat(std::string_view key, float value, Save when) {
    assign(key, value, when);
}

void ProgressStore::setString(std::string_view key, std::string_view value, Save when) {
    assign(key, value, when);
}

void ProgressStore::advance(double seconds) {
    runTime_ += seconds;
    // A deadline that passes during a transaction stays set until the flush at its end.
    if (soonDue_ && runTime_ >= *soonDue_ && openTransactions_ == 0) {
        flush();
    }
}

void ProgressStore::saveNow() {
    if (openTransactions_ == 0) {
        flush();
    }
}

void ProgressStore::checkpoint() {
    // Saving first lets the fold take in these rows; inside a transaction this saves nothing, and
    // the backend is still asked to fold.
    saveNow();
    backend_->checkpoint();
}

void ProgressStore::checkpointSoon() {
    saveNow();
    backend_->checkpointSoon();
}

}  // namespace platform
