#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

// Little-endian numbers, and arrays of them, as the state blob and the kit file store them.
namespace virela {

static_assert(std::endian::native == std::endian::little, "Fields are copied as they lie in memory");

class ByteWriter {
public:
    template <typename Field>
    void write(const Field& field) {
        static_assert(std::is_trivially_copyable_v<Field>);
        append({reinterpret_cast<const char*>(&field), sizeof(field)});
    }
    void writeFlag(bool flag) { write<std::uint8_t>(flag ? 1 : 0); }
    void append(std::string_view bytes) { bytes_ += bytes; }

    std::string finish() { return std::move(bytes_); }

private:
    std::string bytes_;
};

// Once the bytes run out, every read gives zero and `ok` stays false, so a record is checked once, at its end.
class ByteReader {
public:
    explicit ByteReader(std::string_view bytes) : rest_(bytes) {}

    template <typename Field>
    Field read() {
        static_assert(std::is_trivially_copyable_v<Field>);
        Field field{};
        if (const std::string_view bytes = take(sizeof(field)); ok_) std::memcpy(&field, bytes.data(), sizeof(field));
        return field;
    }
    bool readFlag() { return read<std::uint8_t>() != 0; }

    std::string_view take(std::uint64_t size) {
        ok_ = ok_ && size <= rest_.size();
        if (!ok_) return {};
        const std::string_view bytes = rest_.substr(0, size);
        rest_.remove_prefix(size);
        return bytes;
    }

    bool ok() const { return ok_; }

private:
    std::string_view rest_;
    bool ok_ = true;
};

}  // namespace virela
