/*
 * Times single writes to a SQLite-backed store: a value that changes on each pass, and an int and
 * a string that stay the same. Each benchmark builds its own BenchStore before the timed loop, so
 * creating the folder and filling in 300 keys is not counted. The unchanged cases write their
 * value once beforehand, so the loop only repeats it.
 */
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/log/log.h"
#include "platform/store/progress_store.h"

namespace {

namespace fs = std::filesystem;

// A store file in a temporary folder, holding as many keys as a finished game.
class BenchStore {
public:
    BenchStore() {
        std::string pattern = (fs::temp_directory_path() / "zhuxi-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        dir_ = pattern;
        store_ = std::make_unique<platform::ProgressStore>(
            platform::openSqliteStoreBackend(dir_ / "progress.db", log_));
        for (int i = 0; i < 300; ++i) {
            store_->setInt("Scene" + std::to_string(i % 12) + ".Object" + std::to_string(i), i);
        }
    }
    ~BenchStore() {
        // The store goes first, so its database is no longer in use when the folder is deleted.
        store_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    platform::ProgressStore& store() { return *store_; }

private:
    fs::path dir_;
    platform::Log log_;
    std::unique_ptr<platform::ProgressStore> store_;
};

void BM_StoreWriteChanged(benchmark::State& state) {
    BenchStore bench;
    std::int32_t value = 0;
    for (auto _ : state) {
        // An existing key, since 123 % 12 = 3; the increment makes every write differ from the
        // last.
        bench.store().setInt("Scene3.Object123", ++value);
    }
}
BENCHMARK(BM_StoreWriteChanged);

void BM_StoreWriteUnchangedInt(benchmark::State& state) {
    BenchStore bench;
    bench.store().setInt("Scene3.Object123", 7);
    for (auto _ : state) {
        bench.store().setInt("Scene3.Object123", 7);
    }
}
BENCHMARK(BM_StoreWriteUnchangedInt);

void BM_StoreWriteUnchangedString(benchmark::State& state) {
    BenchStore bench;
    bench.store().setString("Scene3.Talk", "小明的第一句話");
    for (auto _ : state) {
        bench.store().setString("Scene3.Talk", "小明的第一句話");
    }
}
BENCHMARK(BM_StoreWriteUnchangedString);

}  // namespace
