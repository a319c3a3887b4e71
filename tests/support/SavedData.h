#pragma once

#include <bit>
#include <cstdint>
#include <map>
#include <string>

#include "model/Parameters.h"

// Saved data of every age, spelled out byte by byte so that it owes nothing to the plug-in's writer.
namespace virela::test {

using Values = std::map<int, double>;

inline std::string littleEndian(std::uint64_t value, int size) {
    std::string bytes;
    for (int i = 0; i < size; ++i) bytes += static_cast<char>(value >> (8 * i));
    return bytes;
}

inline std::string u8(std::uint64_t value) { return littleEndian(value, 1); }
inline std::string u16(std::uint64_t value) { return littleEndian(value, 2); }
inline std::string u32(std::int64_t value) { return littleEndian(static_cast<std::uint64_t>(value), 4); }
inline std::string f32(float value) { return u32(std::bit_cast<std::uint32_t>(value)); }
inline std::string f64(double value) { return littleEndian(std::bit_cast<std::uint64_t>(value), 8); }

// The table's defaults but for the given values.
inline std::string valueBytes(int count, const Values& values) {
    std::string bytes;
    for (int index = 0; index < count; ++index)
        bytes += f64(values.contains(index) ? values.at(index) : index < kParamCount ? paramDefaults[index] : 7.0);
    return bytes;
}

// Up to the end of the state JSON. Its map has controller 1 on "fold" and nothing else.
inline std::string blobHead(int version, int count, const Values& values, const std::string& json = "") {
    std::string bytes = "VRLX" + u32(version) + u32(count) + valueBytes(count, values);
    for (int controller = 0; version >= 2 && controller < 128; ++controller)
        bytes += u32(controller == 1 ? kParamFold : -1);
    if (version >= 3) bytes += u32(std::ssize(json)) + json;
    return bytes;
}

// Root key 50, level 0.5 and pan -0.25; both lanes have the steps 0.25 and 0.75 and a tie on the first.
inline std::string padBytes(int version, int count, const Values& values, int stepCount = 2, int target = 3) {
    std::string bytes = u8(1) + u16(50) + u32(count) + valueBytes(count, values) + std::string(count, '\1') + u8(1);
    for (int lane = 0; lane < 2; ++lane) {
        bytes +=
            f32(0.25f) + f32(0.75f) + std::string(24, '\0') + u8(1) + std::string(7, '\0') + u32(stepCount) + u8(1);
        if (version >= 7) bytes += u8(1);
    }
    bytes += u32(target);
    return version >= 5 ? bytes + f32(0.5f) + f32(-0.25f) : bytes;
}

// Kit mode on.
inline std::string kitHead(int baseKey, int padCount) { return u8(1) + u32(baseKey) + u32(padCount); }

// Seed 77, density 9.
inline std::string lineBytes(char cell = 1) {
    return u8(1) + u16(0x1234) + std::string(126, '\0') + std::string(64, '\1') + std::string(4096, cell) + u8(200) +
           u8(9) + u32(77);
}

// Two notes in one bar.
inline std::string grooveBytes(const std::string& name = "LATE") {
    return u8(1) + u16(2) + f32(4.0f) + name + std::string(16 - name.size(), '\0') + f32(0.0f) + f32(0.5f) + u8(100) +
           f32(1.5f) + f32(0.25f) + u8(64);
}

// A mono 16-bit file of a saw wave.
inline std::string sawWavFile(int frames) {
    std::string bytes = "RIFF" + u32(36 + 2 * frames) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(48000) +
                        u32(96000) + u16(2) + u16(16) + "data" + u32(2 * frames);
    for (int frame = 0; frame < frames; ++frame) bytes += u16(static_cast<std::uint64_t>(frame) * 300);
    return bytes;
}

}  // namespace virela::test
