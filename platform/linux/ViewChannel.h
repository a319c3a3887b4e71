#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace virela::platform {

// The helper finds its end of the socket under this descriptor.
inline constexpr int kViewSocketDescriptor = 3;

// WebKitGTK lets no program answer for "https", so the page has a scheme of its own, registered as secure.
inline constexpr char kViewScheme[] = "virela";
inline constexpr char kViewOrigin[] = "virela://editor/";

// One message between the module and the program that shows its view. Each kind says which fields it uses.
struct ViewMessage {
    enum class Kind : std::uint32_t {
        // To the helper.
        Open,              // first: parent window; text: user data folder; detail: document script
        Resize,            // first, second: width, height
        Navigate,          // text: address
        RunScript,         // first: ticket, or 0 when no answer is wanted; text: script
        Resource,          // first: ticket; second: status; text: body; detail: content type
        NavigationAnswer,  // first: ticket; second: allowed
        ShowNotice,        // text
        FocusParent,
        PostKey,     // first: virtual key; second: down
        OpenDialog,  // first: completes extension; text: type name, line feed, extension
        SaveDialog,  // as OpenDialog; detail: proposed name
        OpenFolder,  // text: path

        // From the helper.
        Created,
        PageMessage,       // text: JSON; detail: address of the document
        ScriptDone,        // first: ticket
        ResourceWanted,    // first: ticket; text: address
        NavigationWanted,  // first: ticket; text: address
        RendererExited,
        RendererUnresponsive,
        AltChanged,    // first: held
        DialogClosed,  // text: path, empty when cancelled
        // The helper is ending, because a page process died before it could say who it was, which WebKit does not
        // survive.
        RendererLost,
    };

    Kind kind{};
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    std::string text{};
    std::string detail{};
};

// Messages over one end of a stream socket, which it owns. It never blocks: what the socket cannot take at once waits
// for the next `flush`. Each end belongs to its process's main thread.
class ViewChannel {
public:
    explicit ViewChannel(int socket) : socket_(socket) {}
    ~ViewChannel();
    ViewChannel(const ViewChannel&) = delete;
    ViewChannel& operator=(const ViewChannel&) = delete;

    void send(const ViewMessage& message);
    void flush();
    bool hasUnsent() const { return sentBytes_ < outgoing_.size(); }

    // The next complete message, if one has arrived.
    std::optional<ViewMessage> receive();
    // The other end has gone or broken the framing. Messages that arrived before can still be received.
    bool isClosed() const { return closed_; }

private:
    std::optional<ViewMessage> takeMessage();
    bool readMore();

    int socket_;
    bool closed_ = false;
    std::string outgoing_;
    std::size_t sentBytes_ = 0;
    std::string incoming_;
    std::size_t takenBytes_ = 0;
};

}  // namespace virela::platform
