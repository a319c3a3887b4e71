/*
 * Carries framed messages over a stream socket without blocking: a fixed header with two lengths,
 * then text and detail. Sending appends to one buffer, and `flush` pushes out what the socket
 * takes; `receive` cuts messages from another buffer and reads more only when it holds no complete
 * one. Both buffers keep an offset of finished bytes, so a partial transfer resumes where it
 * stopped.
 */
#include "platform/linux/ViewChannel.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace virela::platform {
namespace {

// Sent as raw memory, so both programs must share this layout; byte order does not matter within
// one machine.
struct FrameHeader {
    ViewMessage::Kind kind;
    std::uint32_t first;
    std::uint32_t second;
    std::uint32_t textBytes;
    std::uint32_t detailBytes;
};

// Well above the largest honest message, which is a preset file of 16 MiB, percent-encoded.
constexpr std::size_t kMaxBodyBytes = 128u << 20;

bool wouldBlock() { return errno == EAGAIN || errno == EINTR; }

}  // namespace

ViewChannel::~ViewChannel() { close(socket_); }

void ViewChannel::send(const ViewMessage& message) {
    if (closed_ || message.text.size() + message.detail.size() > kMaxBodyBytes) return;
    const FrameHeader header{message.kind, message.first, message.second,
                             static_cast<std::uint32_t>(message.text.size()),
                             static_cast<std::uint32_t>(message.detail.size())};
    outgoing_.append(reinterpret_cast<const char*>(&header), sizeof header);
    outgoing_ += message.text;
    outgoing_ += message.detail;
    flush();
}

void ViewChannel::flush() {
    while (hasUnsent()) {
        // A dead peer must not raise SIGPIPE in the host.
        const ssize_t count =
            ::send(socket_, outgoing_.data() + sentBytes_, outgoing_.size() - sentBytes_, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (count < 0 && wouldBlock()) return;
        // A hard error ends the loop and drops the queue; `closed_` is left to the receiving side.
        if (count < 0) break;
        sentBytes_ += static_cast<std::size_t>(count);
    }
    outgoing_.clear();
    sentBytes_ = 0;
}

std::optional<ViewMessage> ViewChannel::receive() {
    do {
        if (auto message = takeMessage()) return message;
    } while (!closed_ && readMore());
    return std::nullopt;
}

std::optional<ViewMessage> ViewChannel::takeMessage() {
    const std::size_t available = incoming_.size() - takenBytes_;
    FrameHeader header;
    if (available < sizeof header) return std::nullopt;
    std::memcpy(&header, incoming_.data() + takenBytes_, sizeof header);

    // Added as size_t, because 32-bit lengths of 4294967295 and 2 would wrap to 1 and pass the
    // limit.
    const std::size_t bodyBytes = std::size_t{header.textBytes} + header.detailBytes;
    if (bodyBytes > kMaxBodyBytes) closed_ = true;
    if (available - sizeof header < bodyBytes) return std::nullopt;

    const std::size_t body = takenBytes_ + sizeof header;
    takenBytes_ = body + bodyBytes;
    return ViewMessage{header.kind, header.first, header.second, incoming_.substr(body, header.textBytes),
                       incoming_.substr(body + header.textBytes, header.detailBytes)};
}

bool ViewChannel::readMore() {
    // Handled bytes are removed once per read, not once per message, which spares moving the rest
    // each time.
    incoming_.erase(0, takenBytes_);
    takenBytes_ = 0;

    char buffer[1 << 16];
    const ssize_t count = recv(socket_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (count > 0) {
        incoming_.append(buffer, static_cast<std::size_t>(count));
        return true;
    }
    // Zero bytes means an orderly end. errno counts only for a negative result, where EAGAIN and
    // EINTR leave the channel open.
    closed_ = count == 0 || !wouldBlock();
    return false;
}

}  // namespace virela::platform
