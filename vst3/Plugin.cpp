/*
 * Joins the audio half, the controller and the note expression controller into one object around a
 * single bridge, and answers interface queries for them all. Between initialize and terminate a
 * timer drives the bridge's idle work, which needs a host object that can supply one. createPlugin
 * makes the object and hands it out as its component.
 */
#include "vst3/Plugin.h"

#include <string_view>

#include "vst3/Controller.h"
#include "vst3/Entry.h"
#include "vst3/ExpressionController.h"
#include "vst3/HostSystem.h"
#include "vst3/Processor.h"
#include "vst3/View.h"

namespace virela::vst3 {
namespace {

// A base of its own, so that the bridge is there before the halves that refer to it. The instrument stays started
// until the bridge has let go of its instance.
struct BridgeOwner {
    explicit BridgeOwner(const clap_plugin_factory_t& factory) : bridge(factory) {}

    // Members are destroyed in reverse order, so this has to stay ahead of the bridge to outlast
    // it.
    EntryUse entry;
    Bridge bridge;
};

// Bases are built in the order listed here, whatever the initialiser list says, so BridgeOwner
// must stay first.
class Halves : private BridgeOwner, public Processor, public Controller, public ExpressionController {
public:
    explicit Halves(const clap_plugin_factory_t& factory)
        : BridgeOwner(factory), Processor(bridge), Controller(bridge), ExpressionController(bridge.clap()) {}

protected:
    using BridgeOwner::bridge;
};

class Plugin final : public Counted<Halves> {
public:
    Plugin(const clap_plugin_factory_t& factory, FUnknown* hostContext)
        : Counted(factory), factoryContext_(hostContext) {}

    // Several bases bring an FUnknown of their own. Going through IComponent picks the same one
    // each time, as a host that compares FUnknown pointers to tell objects apart expects.
    Vst::IComponent* component() { return this; }

    tresult PLUGIN_API queryInterface(const TUID id, void** result) override {
        using namespace Vst;
        return answerQuery(id, result,
                           {{FUnknown_iid, component()},
                            {IPluginBase_iid, component()},
                            {IComponent_iid, component()},
                            {IAudioProcessor_iid, as<IAudioProcessor>()},
                            {IProcessContextRequirements_iid, as<IProcessContextRequirements>()},
                            {IEditController_iid, as<IEditController>()},
                            {IMidiMapping_iid, as<IMidiMapping>()},
                            {IUnitInfo_iid, as<IUnitInfo>()},
                            {INoteExpressionController_iid, as<INoteExpressionController>()},
                            {INoteExpressionPhysicalUIMapping_iid, as<INoteExpressionPhysicalUIMapping>()}});
    }

    // Hosts may initialise and terminate each half in turn, or only one.
    tresult PLUGIN_API initialize(FUnknown* context) override {
        // The host's context is tried before the factory's, and a second initialize keeps the
        // timer that the first one started.
        for (FUnknown* hostObject : {context, factoryContext_.get()})
            if (!timer_) timer_ = startIdleTimer(hostObject, [this] { idle(); });
        return kResultOk;
    }

    tresult PLUGIN_API terminate() override {
        if (editorOwner_) editorOwner_->closeEditor();
        // The timer goes before the handler and the activation do, so that no idle comes to a
        // plug-in already shut down.
        timer_.reset();
        bridge.setHandler(nullptr);
        bridge.clap().deactivate();
        return kResultOk;
    }

    IPlugView* PLUGIN_API createView(FIDString name) override {
        if (!name || std::string_view(name) != Vst::ViewType::kEditor) return nullptr;
        return new (std::nothrow) View(component(), bridge, editorOwner_);
    }

private:
    template <typename Interface>
    Interface* as() {
        // The implicit conversion moves the pointer to the right base, which a cast by way of void
        // would not.
        return this;
    }

    void idle() {
        const IPtr<Vst::IComponent> self = component();  // the host may let go of the plug-in while it is being told
        bridge.idle();
    }

    IPtr<FUnknown> factoryContext_;
    View* editorOwner_ = nullptr;
    std::unique_ptr<platform::Timer> timer_;
};

}  // namespace

IPtr<Vst::IComponent> createPlugin(const clap_plugin_factory_t& factory, FUnknown* hostContext) {
    // The new object already counts one reference, and owned takes that over instead of adding a
    // second that nobody would release.
    return owned((new Plugin(factory, hostContext))->component());
}

}  // namespace virela::vst3
