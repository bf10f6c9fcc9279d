#include "platform/store/progress_store.h"

namespace platform {
namespace {

class MemoryStoreBackend final : public StoreBackend {
public:
    std::map<std::string, StoreValue, std::less<>> loadAll() override { return rows_; }

    void write(std::string_view key, const StoreValue& value) override {
        const auto pos = rows_.find(key);
        if (pos != rows_.end()) {
            pos->second = value;
        } else {
            rows_.emplace(std::string(key), value);
        }
    }

private:
    std::map<std::string, StoreValue, std::less<>> rows_;
};

}  // namespace

std::unique_ptr<StoreBackend> makeMemoryStoreBackend() {
    return std::make_unique<MemoryStoreBackend>();
}

}  // namespace platform
