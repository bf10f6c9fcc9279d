/*
 * Turns the command line into options, registers the components and hands both to runGame. Errors
 * are all printed, followed by the usage text, before anything starts.
 */
#include <iostream>
#include <string>
#include <vector>

#include "app/components.h"
#include "app/game_run.h"
#include "app/options.h"
#include "platform/core/component_registry.h"
#include "platform/system/data_folder.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    zhuxi::ParsedOptions parsed = zhuxi::parseOptions(args, ZHUXI_CONTENT_DIR);
    for (const std::string& error : parsed.errors) {
        std::cerr << "zhuxi: " << error << "\n";
    }
    // Help asked for on its own exits with 0; together with any error it exits with 2.
    if (!parsed.errors.empty() || parsed.options.help) {
        std::cerr << zhuxi::kUsage;
        return parsed.errors.empty() ? 0 : 2;
    }
    zhuxi::Options& options = parsed.options;
    // A missing display turns the run headless instead of failing it.
    if (!options.headless && !platform::displayAvailable()) {
        std::cerr << "zhuxi: no display found, running headless (--headless chooses this "
                     "without asking)\n";
        options.headless = true;
    }
    // Static: in a web page, main() returns while the game goes on using it.
    static platform::ComponentRegistry registry;
    zhuxi::registerAllComponents(registry);
    return zhuxi::runGame(options, registry, std::cerr);
}
