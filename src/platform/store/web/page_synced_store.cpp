#include <emscripten.h>

#include "platform/store/progress_store.h"

namespace platform {
namespace {

// The page's file system lives in memory; the page copies it to IndexedDB when told that the
// store changed (it coalesces a burst of changes into one copy).
void tellPage() {
    EM_ASM({
        if (Module.storeChanged)
            Module.storeChanged();
    });
}

class PageSyncedBackend final : public StoreBackend {
public:
    explicit PageSyncedBackend(std::unique_ptr<StoreBackend> inner) : inner_(std::move(inner)) {}

    std::map<std::string, StoreValue, std::less<>> loadAll() override { return inner_->loadAll(); }

    bool write(const std::vector<StoreRow>& rows) override {
        const bool written = inner_->write(rows);
        if (written) {
            tellPage();
        }
        return written;
    }

    void checkpoint() override {
        inner_->checkpoint();
        tellPage();
    }

    bool writable() const override { return inner_->writable(); }
    bool foundDamaged() const override { return inner_->foundDamaged(); }
    void prepareWrites() override { inner_->prepareWrites(); }

private:
    std::unique_ptr<StoreBackend> inner_;
};

}  // namespace

std::unique_ptr<StoreBackend> openPlatformStoreBackend(const std::filesystem::path& file,
                                                       Log& log) {
    return std::make_unique<PageSyncedBackend>(openSqliteStoreBackendMadeWhenWritten(file, log));
}

}  // namespace platform
