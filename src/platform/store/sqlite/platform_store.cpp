#include "platform/store/progress_store.h"

namespace platform {

// A native SQLite file is durable once a write returns; its journal is folded on a thread of
// its own.
std::unique_ptr<StoreBackend> openPlatformStoreBackend(const std::filesystem::path& file,
                                                       Log& log) {
    return openSqliteStoreBackend(file, log, JournalFolding::OnOwnThread);
}

}  // namespace platform
