/*
 * Gives the host a factory for the instrument's one class. Making the factory takes a use of the
 * CLAP entry and looks up the descriptor, from which the factory and class descriptions are then
 * filled. An instance is made with the host context held at that moment, so the host has to set it
 * first.
 */
#include <algorithm>
#include <exception>

#include "base/Clap.h"
#include "vst3/Entry.h"
#include "vst3/Plugin.h"
#include "vst3/Strings.h"

namespace virela::vst3 {
namespace {

// The version 5 UUID of the plug-in's CLAP id in the DNS name space. Projects find the plug-in by it.
const TUID kClassId = INLINE_UID(0x86FA57D7, 0x72C057EB, 0x8795D906, 0xA0D0F445);

// Describes and makes the module's one class, from what `clap_entry` says of the instrument.
class Factory final : public Counted<IPluginFactory3> {
public:
    // entry_ is built before this body runs, so clap_entry.init has been called by the time
    // get_factory is.
    Factory() {
        clap_ = static_cast<const clap_plugin_factory_t*>(clap_entry.get_factory(CLAP_PLUGIN_FACTORY_ID));
        descriptor_ = clap_->get_plugin_descriptor(clap_, 0);
    }

    tresult PLUGIN_API queryInterface(const TUID id, void** result) override {
        return answerQuery(id, result,
                           {{FUnknown_iid, this},
                            {IPluginFactory_iid, this},
                            {IPluginFactory2_iid, this},
                            {IPluginFactory3_iid, this}});
    }

    tresult PLUGIN_API getFactoryInfo(PFactoryInfo* info) override {
        if (!info) return kInvalidArgument;
        *info = {};
        copyText(descriptor_->vendor, info->vendor);
        copyText(descriptor_->url, info->url);
        info->flags = PFactoryInfo::kUnicode;
        return kResultOk;
    }

    int32 PLUGIN_API countClasses() override { return 1; }
    tresult PLUGIN_API getClassInfo(int32 index, PClassInfo* info) override { return describe(index, info); }
    tresult PLUGIN_API getClassInfo2(int32 index, PClassInfo2* info) override { return describe(index, info); }
    tresult PLUGIN_API getClassInfoUnicode(int32 index, PClassInfoW* info) override { return describe(index, info); }

    tresult PLUGIN_API setHostContext(FUnknown* context) override {
        hostContext_ = context;
        return kResultOk;
    }

    // The try covers the whole body, since a C++ exception must not cross into the host. The
    // result is already null when createPlugin can throw.
    tresult PLUGIN_API createInstance(FIDString classId, FIDString interfaceId, void** result) override try {
        if (!result) return kInvalidArgument;
        *result = nullptr;
        if (!isSameId(classId, kClassId)) return kNoInterface;
        return createPlugin(*clap_, hostContext_)->queryInterface(interfaceId, result);
    } catch (const std::exception&) {
        return kInternalError;
    }

private:
    template <typename Info>
    tresult describe(int32 index, Info* info) const {
        if (index != 0 || !info) return kInvalidArgument;
        *info = {};
        std::ranges::copy(kClassId, info->cid);
        info->cardinality = PClassInfo::kManyInstances;
        copyText(kVstAudioEffectClass, info->category);
        copyText(descriptor_->name, info->name);
        // PClassInfo lacks these fields, while PClassInfo2 and PClassInfoW have them all, so the
        // test on one decides for the four at compile time.
        if constexpr (requires { info->subCategories; }) {
            copyText(Vst::PlugType::kInstrumentSynth, info->subCategories);
            copyText(descriptor_->vendor, info->vendor);
            copyText(descriptor_->version, info->version);
            copyText(kVstVersionString, info->sdkVersion);
        }
        return kResultOk;
    }

    // Declared first, so it goes last: the host context is released before this use of the
    // instrument ends. The two pointers below belong to clap_entry and are not freed here.
    EntryUse entry_;
    const clap_plugin_factory_t* clap_;
    const clap_plugin_descriptor_t* descriptor_;
    IPtr<FUnknown> hostContext_;
};

}  // namespace
}  // namespace virela::vst3

// Each call makes a factory of its own. Without memory for the object the host gets null.
extern "C" SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory() {
    return new (std::nothrow) virela::vst3::Factory;
}
