/*
 * Writes intact and damaged WAV files to a temporary folder, has the module load each through a
 * saved project that names its path, and measures how loud a held note gets. One rig serves all
 * the cases, so a load must also replace what the one before it left: a silent case after a
 * sounding one would show an old sample that stayed.
 */
#include <algorithm>

#include "tests/module/PureTone.h"
#include "tests/support/TempFolder.h"

namespace virela::test {
namespace {

using namespace hosting;

// Hosts cannot choose the Granular oscillator, so it comes with the project.
double levelWith(PureTone& rig, std::string path) {
    // A backslash would begin an escape in the JSON string, so Windows paths go in with forward
    // slashes.
    std::ranges::replace(path, '\\', '/');
    EXPECT_TRUE(rig.loadState(blobHead(3, kParamCount, {{kParamOscType, 2}, {kParamMix, 0}, {kParamNoise, 0}},
                                       R"({"samplePath":")" + path + "\"}")));
    return decibels(rms(rig.play({noteOnEvent(60, 1.0)}, 12000)));
}

TEST(Samples, AWavFileSoundsAsFarAsItGoesAndAnUnreadableOneIsSilent) {
    const TempFolder folder;
    const std::string wav = sawWavFile(24000);
    // Overwrites bytes in a copy without changing its length, so only the header field at that
    // offset differs.
    const auto patched = [&](std::size_t at, const std::string& bytes) {
        return std::string(wav).replace(at, bytes.size(), bytes);
    };
    const struct {
        const char* name;
        std::string bytes;
        bool sounds;
    } cases[] = {{"whole", wav, true},
                 {"cut in its header", wav.substr(0, 30), false},
                 {"cut in its data", wav.substr(0, 30001), true},
                 {"no channels", patched(22, u16(0)), false},
                 {"endless data", patched(40, u32(-1)), true},
                 {"endless format", patched(16, u32(-1)), false},
                 {"whole again", wav, true},
                 {"8 bits", patched(34, u16(8)), false}};
    PureTone rig;
    for (const auto& [name, bytes, sounds] : cases) {
        const double level = levelWith(rig, folder.write(name, bytes));
        EXPECT_TRUE(sounds ? level > -55.0 : level < -100.0) << name << ": " << level << " dB";
    }
    for (const std::string& path : {folder.path(), std::string("/dev/zero"), std::string("CON")})
        EXPECT_LT(levelWith(rig, path), -100.0) << path;
}

}  // namespace
}  // namespace virela::test
