/*
 * Offers a CLAP host exactly one plug-in. The host asks getFactory for the factory by id, reads
 * the descriptor at index 0, and hands that descriptor's id back to createPlugin to get an
 * instance.
 */
#include "plugin/Factory.h"

#include <string_view>

#include "plugin/CLAPPlugin.h"

namespace virela {
namespace {

// CLAP passes no count with this list, so the closing nullptr marks its end.
const char* features[] = {"instrument", "synthesizer", "stereo", nullptr};

constexpr clap_plugin_descriptor_t kDescriptor{.clap_version = kClapVersion,
                                               .id = "com.tavroshq.virela",
                                               .name = "Virela",
                                               .vendor = "Tavros",
                                               .url = VIRELA_VENDOR_URL,
                                               .manual_url = "",
                                               .support_url = "",
                                               .version = "1.1",
                                               .description = "Complex oscillator synthesizer",
                                               .features = features};

uint32_t CLAP_ABI getPluginCount(const clap_plugin_factory_t*) noexcept { return 1; }

const clap_plugin_descriptor_t* CLAP_ABI getPluginDescriptor(const clap_plugin_factory_t*, uint32_t index) noexcept {
    return index == 0 ? &kDescriptor : nullptr;
}

const clap_plugin_t* CLAP_ABI createPlugin(const clap_plugin_factory_t*, const clap_host_t* host,
                                           const char* id) noexcept {
    // Compared as text, since the host may pass its own copy of the id rather than the
    // descriptor's pointer.
    if (!id || std::string_view(id) != kDescriptor.id) return nullptr;
    // An exception that left this noexcept function would end the host's process, so a failed
    // construction becomes a null result.
    try {
        return (new CLAPPlugin(kDescriptor, host))->clapPlugin();  // the host's destroy call deletes it
    } catch (...) {
        return nullptr;
    }
}

constexpr clap_plugin_factory_t kFactory{getPluginCount, getPluginDescriptor, createPlugin};

}  // namespace

const void* CLAP_ABI getFactory(const char* id) noexcept {
    return id && std::string_view(id) == CLAP_PLUGIN_FACTORY_ID ? &kFactory : nullptr;
}

}  // namespace virela
