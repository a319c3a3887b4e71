/*
 * Shows the web view by passing requests as messages to a separate helper process, and turns what
 * the helper sends back into calls on the client. Nothing arrives by itself: the owner has to run
 * the `poller` function regularly, which flushes unsent bytes, handles incoming messages and
 * notices that the helper has gone. Requests made before `open` reach nobody, though the size is
 * kept. Client callbacks may destroy the view, which `alive_` tells the loops that go on
 * afterwards.
 */
#include "platform/linux/HelperView.h"

#include <utility>

namespace virela::platform {
namespace {

using Kind = ViewMessage::Kind;

// A page that never stops talking must not starve the host's main loop.
constexpr int kMaxMessagesPerPoll = 1024;

}  // namespace

// The function is shared so that a caller's lock keeps it alive even if the view is destroyed
// during the call.
HelperView::HelperView(std::string program, NativeWindow parent, WebViewClient& client)
    : program_(std::move(program)),
      parent_(parent),
      client_(client),
      poller_(std::make_shared<std::function<void()>>([this] { poll(); })) {}

void HelperView::open(const WebViewSettings& settings) {
    settings_ = settings;
    startHelper();
}

void HelperView::startHelper() {
    helper_ = HelperProcess::start(program_);
    send({.kind = Kind::Open,
          .first = static_cast<std::uint32_t>(parent_),
          .text = settings_.userDataFolder,
          .detail = settings_.documentScript});
    // A size set before `open`, or while no helper was running, was sent to nobody, so the new
    // helper gets it here.
    if (size_) send({Kind::Resize, size_->width, size_->height});
}

bool HelperView::reachHelper() {
    // The flag is cleared before the attempt, so each loss gets one new start; if that fails,
    // later calls find no helper.
    if (std::exchange(helperWanted_, false)) startHelper();
    return helper_ != nullptr;
}

void HelperView::setSize(PixelSize size) {
    size_ = size;
    send({Kind::Resize, size.width, size.height});
}

// A reload is what the client does after a renderer failure, so it brings back a helper that the renderer took along.
void HelperView::navigate(std::string_view uri) {
    if (reachHelper()) send({.kind = Kind::Navigate, .text = std::string(uri)});
}

bool HelperView::runScript(std::string_view script, std::function<void()> onDone) {
    // Counting up first makes the first ticket 1 and leaves 0 for scripts that want no answer.
    const std::uint32_t ticket = onDone ? ++lastTicket_ : 0;
    if (!send({.kind = Kind::RunScript, .first = ticket, .text = std::string(script)})) return false;
    if (onDone) runningScripts_[ticket] = std::move(onDone);
    return true;
}

void HelperView::showNotice(std::string_view text) {
    if (!std::exchange(noticeShown_, true) && reachHelper())
        send({.kind = Kind::ShowNotice, .text = std::string(text)});
}

void HelperView::focusParent() { send({Kind::FocusParent}); }

void HelperView::postKeyToParent(int virtualKey, bool down) {
    send({Kind::PostKey, static_cast<std::uint32_t>(virtualKey), down});
}

void HelperView::chooseFile(const FileDialog& dialog, std::function<void(const std::string&)> onChosen) {
    if (onFileChosen_) return;  // one dialog at a time
    // The callback is kept only when there is a helper to answer it, since a stored one turns
    // later dialogs away.
    if (send({.kind = dialog.mode == FileDialog::Mode::Save ? Kind::SaveDialog : Kind::OpenDialog,
              .first = dialog.completesExtension,
              .text = dialog.typeName + '\n' + dialog.extension,
              .detail = dialog.proposedName}))
        onFileChosen_ = std::move(onChosen);
}

void HelperView::openFolder(const std::string& path) { send({.kind = Kind::OpenFolder, .text = path}); }

// True means that a helper exists, not that it has the message: unsent bytes wait in the channel.
bool HelperView::send(const ViewMessage& message) {
    if (helper_) helper_->channel().send(message);
    return helper_ != nullptr;
}

void HelperView::poll() {
    if (!helper_) return;
    helper_->channel().flush();

    const std::weak_ptr<bool> alive = alive_;
    for (int count = 0; count < kMaxMessagesPerPoll; ++count) {
        if (const auto message = helper_->channel().receive()) {
            handle(*message);
            if (alive.expired()) return;
            continue;
        }
        // Looked at only when no message is left, so a `RendererLost` sent just before the end is
        // handled first and `onHelperExit` can tell the two cases apart.
        if (helper_->channel().isClosed()) onHelperExit();
        return;
    }
}

void HelperView::onHelperExit() {
    helper_.reset();
    altHeld_ = false;
    onFileChosen_ = {};
    // A helper that a page process took along is a renderer failure like any other; the client's reload brings it back.
    helperWanted_ = std::exchange(rendererLost_, false);
    if (!helperWanted_) return client_.onProcessFailed(ViewFailure::BrowserExited);

    // The new helper runs none of these, and the client must not wait for them.
    const std::weak_ptr<bool> alive = alive_;
    // The loop runs over a map of its own, which stays valid if a callback destroys the view.
    for (auto& [ticket, onDone] : std::exchange(runningScripts_, {})) {
        onDone();
        if (alive.expired()) return;
    }
    client_.onProcessFailed(ViewFailure::RendererExited);
}

void HelperView::handle(const ViewMessage& message) {
    switch (message.kind) {
        case Kind::Created:
            // A helper that replaces a lost one brings nothing new to the client.
            if (!std::exchange(created_, true)) client_.onViewCreated();
            break;
        case Kind::RendererLost: rendererLost_ = true; break;
        case Kind::PageMessage: client_.onWebMessage(message.detail, message.text); break;
        case Kind::RendererExited: client_.onProcessFailed(ViewFailure::RendererExited); break;
        case Kind::RendererUnresponsive: client_.onProcessFailed(ViewFailure::RendererUnresponsive); break;
        case Kind::AltChanged: altHeld_ = message.first != 0; break;
        case Kind::NavigationWanted:
            send({Kind::NavigationAnswer, message.first, client_.allowsNavigation(message.text)});
            break;
        case Kind::ResourceWanted: {
            const WebResource resource = client_.onResourceRequested(message.text);
            send({Kind::Resource, message.first, static_cast<std::uint32_t>(resource.status),
                  std::string(resource.body), std::string(resource.contentType)});
            break;
        }
        case Kind::ScriptDone:
            // Extracting takes the callback out of the map before it runs, so it outlives the view
            // if it destroys it; an unknown ticket does nothing.
            if (const auto script = runningScripts_.extract(message.first)) script.mapped()();
            break;
        case Kind::DialogClosed:
            // Cleared before the call, so that the callback can open the next dialog. An empty
            // path drops the callback without calling it.
            if (const auto onChosen = std::exchange(onFileChosen_, {}); onChosen && !message.text.empty())
                onChosen(message.text);
            break;
        default: break;
    }
}

}  // namespace virela::platform
