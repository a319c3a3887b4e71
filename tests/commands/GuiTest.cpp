/*
 * Calls the plug-in's CLAP GUI functions as a host does and checks which windows it accepts and
 * what size it takes. The rig's screen supplies the work area, the scale and the dialog answers,
 * and records the outcome. The last test drives two instances through a random mix of opening,
 * closing and failing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "tests/commands/PageRig.h"

namespace virela::test {
namespace {

using platform::PixelSize;

PixelSize sizeOf(PageRig& rig) {
    PixelSize size;
    rig.plugin().gui().get_size(rig.plugin().get(), &size.width, &size.height);
    return size;
}

TEST(Gui, IsEmbeddedOnly) {
    PageRig rig;
    const clap_plugin_gui_t& gui = rig.plugin().gui();
    const clap_plugin_t* plugin = rig.plugin().get();
    // The last argument asks for a floating window, so only the embedded kind of the platform's
    // own API is accepted.
    EXPECT_TRUE(gui.is_api_supported(plugin, platform::windowApiName(), false));
    EXPECT_FALSE(gui.is_api_supported(plugin, "cocoa", false));
    EXPECT_FALSE(gui.create(plugin, platform::windowApiName(), true));
    EXPECT_FALSE(gui.set_parent(plugin, nullptr));
    EXPECT_TRUE(contains(rig.say("__ready", 0), "virelaSetUIState")) << "the open editor is left alone";
}

TEST(Gui, FollowsTheScaleUntilTheUserChoosesASize) {
    PageRig rig;
    const auto setScale = [&](double scale) { return rig.plugin().gui().set_scale(rig.plugin().get(), scale); };
    rig.screen().surroundings.workArea = {2560, 1400};
    rig.screen().surroundings.dpiScale = 2.0;
    rig.openEditor();
    EXPECT_EQ(sizeOf(rig), (PixelSize{1680, 960}));

    for (const double scale : {0.0, -1.0, double{NAN}, double{INFINITY}}) EXPECT_FALSE(setScale(scale));
    rig.plugin().resizeEditor({1680, 960});  // the host's echo is no choice
    EXPECT_TRUE(setScale(1.5));
    EXPECT_EQ(rig.plugin().services().requestedSize, (PixelSize{1764, 1008}));

    // The 7:4 shape of 1680 by 960 is kept: a height of 600 would need a width of 1050, so the
    // width decides, and 1000 / 1.75 is 571.
    EXPECT_EQ(rig.plugin().resizeEditor({1000, 600}), (PixelSize{1000, 571}));
    EXPECT_EQ(rig.screen().record.size, (PixelSize{1000, 571}));
    setScale(1.0);
    EXPECT_EQ(sizeOf(rig), (PixelSize{1000, 571}));

    PageRig reopened;
    ASSERT_TRUE(reopened.plugin().loadState(rig.plugin().saveState()));
    reopened.openEditor();
    EXPECT_EQ(sizeOf(reopened), (PixelSize{1000, 571}));
    // The chosen width of 1000 no longer fits the work area of 900, so the size gives way on the
    // next opening.
    reopened.screen().surroundings.workArea = {900, 700};
    reopened.openEditor();
    EXPECT_EQ(sizeOf(reopened), (PixelSize{840, 480}));
}

// Chiefly for the sanitizers.
TEST(Gui, TwoEditorsOpenCloseAndFailAtAnyMoment) {
    std::array<PageRig, 2> rigs;
    // A fixed seed and plain remainders give the same numbers on every run and platform; a
    // standard distribution may differ between libraries.
    std::mt19937 random(1);
    const auto fail = [](PageRig& rig, platform::ViewFailure failure) {
        if (rig.screen().client()) rig.screen().client()->onProcessFailed(failure);
    };
    for (PageRig& rig : rigs) {
        // The editor goes away while its own dialog is still open, and the path arrives
        // afterwards. The empty samplePath at the end shows that such an answer is dropped.
        rig.screen().surroundings.answerDialog = [&rig](const platform::FileDialog&) {
            rig.plugin().destroyEditor();
            return "chosen too late";
        };
    }
    for (int step = 0; step < 400; ++step) {
        PageRig& rig = rigs[random() % 2];
        switch (random() % 12) {
            case 0: rig.plugin().destroyEditor(); break;
            case 1:
            case 2: rig.openEditor(); break;
            case 3: rig.say("__hold", random() % 2); break;
            case 4: rig.say("fold", random() % 100 / 100.0); break;
            case 5: rig.say(random() % 2 ? "__undo" : "__ready", 1); break;
            case 6: rig.say(random() % 2 ? "__chooseSample" : "__importTavro", 1); break;
            case 7: fail(rig, platform::ViewFailure::BrowserExited); break;
            case 8: fail(rig, platform::ViewFailure::RendererExited); break;
            case 9: rig.plugin().loadState(rigs[0].plugin().saveState()); break;
            default: rig.render(2048);
        }
    }
    for (PageRig& rig : rigs) {
        rig.openEditor();
        EXPECT_EQ(textAt(rig.stateDocument(), "samplePath"), "");
        rig.send(hosting::noteOnEvent(60, 1.0));
        rig.play();
        EXPECT_TRUE(contains(rig.play(), "virelaSetVoiceActivity"));
    }
}

}  // namespace
}  // namespace virela::test
