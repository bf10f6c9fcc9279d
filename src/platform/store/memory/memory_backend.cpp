/*
 * Keeps the rows it is handed in a map that lives as long as the backend, so a write here cannot
 * report failure. The two factories differ only in the flag behind `writable`, which decides
 * whether `ProgressStore::saving` can be true.
 */
#include "platform/store/progress_store.h"

namespace platform {
namespace {

class MemoryStoreBackend final : public StoreBackend {
public:
    explicit MemoryStoreBackend(bool persistent) : persistent_(persistent) {}

    std::map<std::string, StoreValue, std::less<>> loadAll() override { return rows_; }

    bool write(const std::vector<StoreRow>& rows) override {
        for (const StoreRow& row : rows) {
            if (const auto pos = rows_.find(row.key); pos != rows_.end()) {
                // Assigning the whole variant lets a row change its type under the same key.
                pos->second = *row.value;
            } else {
                rows_.emplace(std::string(row.key), *row.value);
            }
        }
        return true;
    }

    bool writable() const override { return persistent_; }

private:
    bool persistent_;
    std::map<std::string, StoreValue, std::less<>> rows_;
};

}  // namespace

std::unique_ptr<StoreBackend> makeMemoryStoreBackend() {
    return std::make_unique<MemoryStoreBackend>(true);
}

std::unique_ptr<StoreBackend> makeSessionOnlyStoreBackend() {
    return std::make_unique<MemoryStoreBackend>(false);
}

}  // namespace platform
