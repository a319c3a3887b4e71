// virela-host is a small stand-in for a DAW: it loads the built module, and plays it live or renders it to a file.

#include <exception>
#include <iostream>

#include "tools/host/Live.h"
#include "tools/host/Render.h"
#include "tools/hosting/Module.h"

int main(int argc, char** argv) try {
    using namespace virela;

    const host::Options options = host::parseOptions(std::span(argv, argc).subspan(1));
    if (options.wantsHelp) {
        std::cout << host::kUsage;
        return 0;
    }

    const hosting::Module module(options.modulePath);
    hosting::HostedPlugin plugin(module.entry());
    host::applySound(options, plugin);
    (options.renderTo ? host::renderToFile : host::playLive)(options, plugin);
    for (const std::string& line : plugin.services().takeLog()) std::cerr << line << '\n';
} catch (const std::exception& error) {
    std::cerr << "virela-host: " << error.what() << '\n';
    return 1;
}
