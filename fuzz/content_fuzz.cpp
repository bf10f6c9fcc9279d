// Any bytes as a scene file and as a template file: the loader must answer with a scene or an
// error, never crash, hang or leak.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/components.h"
#include "platform/content/content_loader.h"
#include "platform/core/component_registry.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/random/random.h"
#include "platform/store/progress_store.h"

namespace {

namespace fs = std::filesystem;

struct Fixture {
    Fixture() {
        std::string pattern = (fs::temp_directory_path() / "zhuxi-fuzz-XXXXXX").string();
        // mkdtemp writes the real name over the X's, so it needs a writable buffer, and pattern
        // holds the created path afterwards.
        if (mkdtemp(pattern.data()) == nullptr) {
            abort();
        }
        root = pattern;
        fs::create_directories(root / "scenes");
        fs::create_directories(root / "resources/Prefabs");
        zhuxi::registerAllComponents(registry);
    }
    ~Fixture() {
        // Passing ec makes a failed removal report there instead of throwing out of the
        // destructor.
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    fs::path root;
    platform::ComponentRegistry registry;
    platform::Log log;
    platform::ProgressStore store{platform::makeMemoryStoreBackend()};
    platform::Random random;
    // Declared last because it is built from the members above, which are then also destroyed
    // after it.
    platform::World world{{registry, log, store, random}};
};

void write(const fs::path& file, const std::uint8_t* data, std::size_t size) {
    // Truncation keeps the tail of a longer earlier input out of a shorter one.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built on the first input and kept until the process exits, so the inputs share one
    // directory, registry and world.
    static Fixture fixture;
    write(fixture.root / "scenes/Fuzz.json", data, size);
    write(fixture.root / "resources/Prefabs/Fuzz.json", data, size);
    // Made after both writes have closed their files, and anew for each input, so no loader state
    // carries over.
    platform::ContentLoader loader(fixture.root, fixture.registry);
    (void)loader.buildScene(fixture.world, "Fuzz");
    (void)loader.buildTemplate(fixture.world, "Prefabs/Fuzz");
    return 0;
}
