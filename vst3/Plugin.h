#pragma once

#include "base/Clap.h"
#include "vst3/Sdk.h"

namespace virela::vst3 {

// One instance: component and controller in one object. Throws when the instrument cannot be made.
// `hostContext` is the factory's, and may be null.
IPtr<Vst::IComponent> createPlugin(const clap_plugin_factory_t& factory, FUnknown* hostContext);

}  // namespace virela::vst3
