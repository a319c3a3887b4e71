/*
 * Shows the CLAP plug-in's gui as a VST3 view by turning the host's calls into calls on
 * clap_plugin_gui_t. Attaching, scaling and reading or setting the size first go through
 * claimEditor, which creates the editor or takes it from a view that is not attached. The views
 * share one pointer to the present owner, and closeEditor acts only for that owner. Resizes that
 * the plug-in asks for go the other way, through the host's frame.
 */
#include "vst3/View.h"

#include <algorithm>
#include <string_view>

#include "vst3/HostSystem.h"

namespace virela::vst3 {
namespace {

constexpr std::int64_t kLargestSide = 32767;

// Subtracts in 64 bits, since two int32 edges can differ by more than an int32 holds. An inverted
// span gives the smallest side: 10 to 4 is -6, clamped to 1.
std::uint32_t sideBetween(int32 from, int32 to) {
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(std::int64_t{to} - from, 1, kLargestSide));
}

ViewRect rectOf(std::uint32_t width, std::uint32_t height, int32 left = 0, int32 top = 0) {
    return {left, top, static_cast<int32>(left + width), static_cast<int32>(top + height)};
}

}  // namespace

View::View(const IPtr<FUnknown>& plugin, Bridge& bridge, View*& editorOwner)
    : keepAlive_(plugin),
      bridge_(bridge),
      editorOwner_(editorOwner),
      plugin_(bridge.clap().plugin()),
      gui_(bridge.clap().extension<clap_plugin_gui_t>(CLAP_EXT_GUI)) {}

tresult View::queryInterface(const TUID id, void** result) {
    IPlugView* view = this;
    IPlugViewContentScaleSupport* scaling = this;
    return answerQuery(id, result,
                       {{FUnknown_iid, view}, {IPlugView_iid, view}, {IPlugViewContentScaleSupport_iid, scaling}});
}

bool View::claimEditor() {
    if (editorOwner_ == this) return true;
    if (editorOwner_ && editorOwner_->attached_) return false;
    // That view claimed the editor without showing it, as getSize does. Closing it there also
    // drops the resize callback, which holds its pointer.
    if (editorOwner_) editorOwner_->closeEditor();
    if (!gui_.create(plugin_, windowSystem().clapName, false)) return false;
    editorOwner_ = this;
    bridge_.clap().onResizeRequest = [this](auto width, auto height) { return requestResize(width, height); };
    return true;
}

void View::closeEditor() {
    // A view that lost the editor must not destroy its successor's. This also makes the destructor
    // harmless after removed().
    if (editorOwner_ != this) return;
    editorOwner_ = nullptr;
    attached_ = false;
    bridge_.clap().onResizeRequest = nullptr;
    gui_.destroy(plugin_);
    timer_.reset();
    bridge_.idle();  // ends the last gesture, even where the only timer was this view's
}

bool View::requestResize(std::uint32_t width, std::uint32_t height) {
    ViewRect size = rectOf(width, height);
    return frame_ && frame_->resizeView(this, &size) == kResultOk;
}

tresult View::isPlatformTypeSupported(FIDString type) {
    return resultOf(type && std::string_view(type) == windowSystem().vst3Name);
}

tresult View::attached(void* parent, FIDString type) {
    // The claim comes last because it can take the editor from another view, which a refused call
    // must not do.
    if (!parent || attached_ || isPlatformTypeSupported(type) != kResultTrue || !claimEditor()) return kResultFalse;
    // Older Linux hosts offer their event loop through the frame alone.
    timer_ = startIdleTimer(frame_, [this] {
        // Keeps the view alive until the callback returns, even if idling makes the host release
        // it.
        const IPtr<IPlugView> self = this;
        bridge_.idle();
    });
    const clap_window_t window{.api = windowSystem().clapName, .ptr = parent};
    attached_ = gui_.set_parent(plugin_, &window) && gui_.show(plugin_);
    return resultOf(attached_);
}

tresult View::removed() {
    closeEditor();
    return kResultOk;
}

tresult View::getSize(ViewRect* size) {
    std::uint32_t width = 0, height = 0;
    if (!size || !claimEditor() || !gui_.get_size(plugin_, &width, &height)) return kResultFalse;
    *size = rectOf(width, height);
    return kResultOk;
}

tresult View::onSize(ViewRect* size) {
    return resultOf(size && claimEditor() &&
                    gui_.set_size(plugin_, sideBetween(size->left, size->right), sideBetween(size->top, size->bottom)));
}

tresult View::setFrame(IPlugFrame* frame) {
    frame_ = frame;
    return kResultOk;
}

// Only the extent is adjusted and the corner stays: with left 10, a width adjusted to 400 gives
// right 410.
tresult View::checkSizeConstraint(ViewRect* size) {
    if (!size) return kInvalidArgument;
    std::uint32_t width = sideBetween(size->left, size->right), height = sideBetween(size->top, size->bottom);
    if (!gui_.adjust_size(plugin_, &width, &height)) return kResultFalse;
    *size = rectOf(width, height, size->left, size->top);
    return kResultOk;
}

tresult View::setContentScaleFactor(ScaleFactor factor) {
    return resultOf(claimEditor() && gui_.set_scale(plugin_, factor));
}

}  // namespace virela::vst3
