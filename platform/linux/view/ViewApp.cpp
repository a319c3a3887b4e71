/*
 * Connects the socket with the page and its window. The main loop calls in whenever the socket has
 * something to read, and the messages are carried out in the order they came. Nothing but an Open
 * message has an effect until the page and window exist. Replies go out at once where the socket
 * has room, and otherwise through a watch that lasts until the queue is empty. The process ends
 * here too, either when the channel closes or when WebKit loses one of its processes.
 */
#include "platform/linux/view/ViewApp.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <poll.h>

#include <cstdlib>
#include <span>
#include <string_view>
#include <utility>

#include "platform/linux/view/FileChooser.h"
#include "platform/linux/view/Signals.h"

namespace virela::platform {
namespace {

using Kind = ViewMessage::Kind;

// About 30 checks a second, as 1000 / 33 is roughly 30.
constexpr guint kAltCheckMs = 33;
// How long the last message may wait for room in the socket.
constexpr int kLastMessageMs = 1000;

// WebKit ends this process with this error when one of its own processes dies as it starts.
constexpr std::string_view kLostProcessError = "readPIDFromPeer";

// GLib gives a negative length for text that ends with a zero, and otherwise the number of bytes,
// with no zero promised. Without a MESSAGE field the result is empty and matches no prefix.
std::string_view messageOf(const GLogField* fields, gsize count) {
    for (const GLogField& field : std::span(fields, count)) {
        if (std::string_view(field.key) != "MESSAGE") continue;
        const auto* text = static_cast<const char*>(field.value);
        return field.length < 0 ? std::string_view(text)
                                : std::string_view(text, static_cast<std::size_t>(field.length));
    }
    return {};
}

// A path that cannot be written as a URI, such as a relative one, opens nothing.
void openFolder(const std::string& path) {
    if (const GlibText uri{g_filename_to_uri(path.c_str(), nullptr, nullptr)})
        g_app_info_launch_default_for_uri_async(uri.get(), nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

ViewApp::ViewApp() {
    // A browser process that inherited the socket would hide this one's death from the module.
    fcntl(kViewSocketDescriptor, F_SETFD, FD_CLOEXEC);
    // Set before the first view is created, so that an error from WebKit's start already passes
    // through writeLog.
    g_log_set_writer_func(writeLog, this, nullptr);

    const auto onReadable = [](int, GIOCondition, void* self) -> gboolean {
        static_cast<ViewApp*>(self)->readMessages();
        return G_SOURCE_CONTINUE;
    };
    // Hang-up and error wake the reader as well, since that is how the end of the module is
    // noticed.
    g_unix_fd_add(kViewSocketDescriptor, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), onReadable, this);
}

void ViewApp::readMessages() {
    // Empties the queue on each wake-up. Until window_ exists, messages other than Open are
    // dropped. A second Open goes to handle, which ignores it.
    while (const auto message = channel_.receive()) {
        if (window_)
            handle(*message);
        else if (message->kind == Kind::Open)
            open(*message);
    }
    // Asked after the loop, so that messages sent just before the hang-up are still carried out.
    if (channel_.isClosed()) {
        // The host is waiting. WebKit's own processes save their data and leave when they lose this one.
        gdk_display_sync(gdk_display_get_default());
        // Runs no destructors or exit handlers, which is why the X requests still under way are
        // completed first.
        std::_Exit(EXIT_SUCCESS);
    }
}

// The page comes first, because the window takes its widget. The timer follows both, since it
// reads the window, and Created goes out last, when messages can be handled.
void ViewApp::open(const ViewMessage& message) {
    page_.emplace(WebViewSettings{message.text, message.detail}, [this](const ViewMessage& out) { send(out); });
    window_.emplace(message.first, page_->widget());

    const auto onAltCheck = [](void* self) -> gboolean {
        static_cast<ViewApp*>(self)->reportAltKey();
        return G_SOURCE_CONTINUE;
    };
    g_timeout_add(kAltCheckMs, onAltCheck, this);
    send({Kind::Created});
}

// What the number and text fields hold depends on the kind. Resize has width and height, Resource
// has ticket and status with the body in text and the content type in detail, and NavigationAnswer
// has a ticket and a yes or no.
void ViewApp::handle(const ViewMessage& message) {
    switch (message.kind) {
        case Kind::Resize: window_->resize({message.first, message.second}); break;
        case Kind::Navigate: page_->navigate(message.text); break;
        case Kind::RunScript: page_->runScript(message.text, message.first); break;
        case Kind::Resource: page_->answerRequest(message.first, message.second, message.detail, message.text); break;
        case Kind::NavigationAnswer: page_->answerNavigation(message.first, message.second != 0); break;
        case Kind::ShowNotice: window_->showNotice(message.text); break;
        case Kind::FocusParent: window_->focusParent(); break;
        case Kind::PostKey: window_->postKeyToParent(static_cast<int>(message.first), message.second != 0); break;
        case Kind::OpenDialog:
        case Kind::SaveDialog: chooseFile(message); break;
        case Kind::OpenFolder: openFolder(message.text); break;
        default: break;
    }
}

void ViewApp::chooseFile(const ViewMessage& message) {
    // The text carries the type's name and the extension, parted by the last line break: "Wave
    // file\nwav" gives "Wave file" and "wav". Without a line break, both become the whole text.
    const std::size_t split = message.text.rfind('\n');
    const FileDialog dialog{.mode = message.kind == Kind::SaveDialog ? FileDialog::Mode::Save : FileDialog::Mode::Open,
                            .typeName = message.text.substr(0, split),
                            .extension = message.text.substr(split + 1),
                            .completesExtension = message.first != 0,
                            .proposedName = message.detail};
    showFileChooser(dialog, *window_,
                    [this](const std::string& path) { send({.kind = Kind::DialogClosed, .text = path}); });
}

void ViewApp::reportAltKey() {
    const bool held = window_->isAltHeld();
    // The exchange stores the new state and yields the old one, so a key held through many checks
    // is reported once when it goes down and once when it comes up.
    if (std::exchange(altHeld_, held) != held) send({Kind::AltChanged, held});
}

GLogWriterOutput ViewApp::writeLog(GLogLevelFlags level, const GLogField* fields, gsize count, void* self) {
    // Written first, because the report below does not return. For other errors GLib goes on to
    // end the process in its usual way.
    const GLogWriterOutput written = g_log_writer_default(level, fields, count, nullptr);
    if ((level & G_LOG_LEVEL_ERROR) && messageOf(fields, count).starts_with(kLostProcessError))
        static_cast<ViewApp*>(self)->reportLostRenderer();
    return written;
}

// The module starts a new helper when it next needs one. A crash report would tell nobody anything.
void ViewApp::reportLostRenderer() {
    // Goes straight to the channel and not through send, whose watch needs a main loop that will
    // not run again.
    channel_.send({Kind::RendererLost});
    // Each poll waits at most 1 ms, so 1000 rounds bound the wait to about a second. It ends
    // sooner once everything is out.
    for (int waitedMs = 0; channel_.hasUnsent() && waitedMs < kLastMessageMs; ++waitedMs) {
        pollfd socket{.fd = kViewSocketDescriptor, .events = POLLOUT, .revents = 0};
        poll(&socket, 1, 1);
        channel_.flush();
    }
    std::_Exit(EXIT_FAILURE);
}

void ViewApp::send(const ViewMessage& message) {
    channel_.send(message);
    // The flag is touched only when something is left over. If it was set already, a watch exists
    // and will take this message along, so there is never more than one.
    if (!channel_.hasUnsent() || std::exchange(waitingToSend_, true)) return;

    const auto onWritable = [](int, GIOCondition, void* self) -> gboolean {
        auto& app = *static_cast<ViewApp*>(self);
        app.channel_.flush();
        // The flag doubles as the return value: false removes the watch just when the next send
        // may need to add a new one.
        app.waitingToSend_ = app.channel_.hasUnsent();
        return app.waitingToSend_;
    };
    g_unix_fd_add(kViewSocketDescriptor, G_IO_OUT, onWritable, this);
}

}  // namespace virela::platform
