#pragma once

#include <memory>

#include "platform/Timer.h"
#include "vst3/Bridge.h"

namespace virela::vst3 {

// The editor, as a VST3 view. Main thread only.
//
// A host may make a new view before it lets go of the last, and there is only one editor. It therefore belongs to the
// view that asked for it last, unless another is showing it.
class View final : public Counted<IPlugView, IPlugViewContentScaleSupport> {
public:
    // `editorOwner` is shared by the views of one plug-in, which each of them keeps alive.
    View(const IPtr<FUnknown>& plugin, Bridge& bridge, View*& editorOwner);
    ~View() override { closeEditor(); }

    tresult PLUGIN_API queryInterface(const TUID id, void** result) override;

    tresult PLUGIN_API isPlatformTypeSupported(FIDString type) override;
    tresult PLUGIN_API attached(void* parent, FIDString type) override;
    tresult PLUGIN_API removed() override;
    tresult PLUGIN_API getSize(ViewRect* size) override;
    tresult PLUGIN_API onSize(ViewRect* size) override;
    tresult PLUGIN_API setFrame(IPlugFrame* frame) override;
    tresult PLUGIN_API canResize() override { return kResultTrue; }
    tresult PLUGIN_API checkSizeConstraint(ViewRect* size) override;
    tresult PLUGIN_API setContentScaleFactor(ScaleFactor factor) override;

    // The page takes its own input from the system.
    tresult PLUGIN_API onWheel(float) override { return kResultFalse; }
    tresult PLUGIN_API onKeyDown(char16, int16, int16) override { return kResultFalse; }
    tresult PLUGIN_API onKeyUp(char16, int16, int16) override { return kResultFalse; }
    tresult PLUGIN_API onFocus(TBool) override { return kResultFalse; }

    // Also for the plug-in, when the host terminates it with the editor still open.
    void closeEditor();

private:
    bool claimEditor();
    bool requestResize(std::uint32_t width, std::uint32_t height);

    IPtr<FUnknown> keepAlive_;
    Bridge& bridge_;
    View*& editorOwner_;
    const clap_plugin_t* plugin_;
    const clap_plugin_gui_t& gui_;
    IPlugFrame* frame_ = nullptr;  // not counted: the frame owns the view
    std::unique_ptr<platform::Timer> timer_;
    bool attached_ = false;
};

}  // namespace virela::vst3
