#include "platform/store/progress_store.h"

namespace platform {
namespace {

class MemoryStoreBackend final : public StoreBackend {
public:
    std::map<std::string, StoreValue, std::less<>> loadAll() override { return rows_; }

    bool write(const std::vector<StoreRow>& rows) override {
        for (const StoreRow& row : rows) {
            if (const auto pos = rows_.find(row.key); pos != rows_.end()) {
                pos->second = *row.value;
            } else {
                rows_.emplace(std::string(row.key), *row.value);
            }
        }
        return true;
    }

private:
    std::map<std::string, StoreValue, std::less<>> rows_;
};

}  // namespace

std::unique_ptr<StoreBackend> makeMemoryStoreBackend() {
    return std::make_unique<MemoryStoreBackend>();
}

}  // namespace platform
