#include "model/Parameters.h"
#include "tests/view/linux/TestWindow.h"
#include "tests/vst3host/Vst3Rig.h"

namespace virela::test {
namespace {

// The plug-in is given no event loop but the frame's, as in older hosts.
TEST(Vst3Editor, OpensResizesAndReopensOnTheHostsLoop) {
    Vst3Rig rig;
    rig.component->terminate();
    rig.component->initialize(nullptr);
    TestWindow window{{1050, 600}};
    const auto await = [&](const auto& condition) { return waitUntil(condition, [&] { rig.host.loop->turn(); }); };
    const auto attach = [&](IPlugView& view) {
        view.setFrame(&rig.host);
        return view.attached(reinterpret_cast<void*>(window.id()), kPlatformTypeX11EmbedWindowID);
    };

    const auto view = owned(rig.controller->createView(Vst::ViewType::kEditor));
    const auto nextView = owned(rig.controller->createView(Vst::ViewType::kEditor));
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeHWND), kResultFalse);
    ASSERT_EQ(attach(*view), kResultOk);
    EXPECT_EQ(attach(*nextView), kResultFalse);
    EXPECT_TRUE(await([&] { return window.colourCount() > 2; }));

    query<IPlugViewContentScaleSupport>(view, IPlugViewContentScaleSupport_iid)->setContentScaleFactor(0.5f);
    EXPECT_TRUE(
        std::ranges::any_of(rig.host.calls, [](const std::string& call) { return call.starts_with("resize"); }));

    ViewRect size(0, 0, 875, 100);
    ASSERT_EQ(view->checkSizeConstraint(&size), kResultOk);
    EXPECT_EQ(size.getHeight(), 500);
    window.resize({875, 500});
    view->onSize(&size);
    EXPECT_TRUE(await([&] { return window.childSize() == platform::PixelSize{875, 500}; }));

    view->removed();
    EXPECT_EQ(descendantsNamed("virela-view"), std::vector<int>{});
    ASSERT_EQ(attach(*nextView), kResultOk);
    EXPECT_TRUE(await([&] { return window.childSize() == platform::PixelSize{875, 500}; }));
    nextView->removed();
    awaitBrowserExit();
}

constexpr int kPageWidth = 840, kPageHeight = 480;  // the page's natural size

// Waits for the condition while the host plays buffers and turns its loop, as it does while its editor is open.
bool awaitPlaying(Vst3Rig& rig, const std::function<bool()>& condition) {
    std::vector<float> left(256), right(256);
    return waitUntil(condition, [&] {
        rig.process(left, right);
        rig.host.loop->turn();
    });
}

// Opens the editor in the window, at the page's natural size, and lets the page start up.
void openEditor(Vst3Rig& rig, IPlugView& view, const TestWindow& window) {
    ViewRect size(0, 0, kPageWidth, kPageHeight);
    view.setFrame(&rig.host);
    view.onSize(&size);
    ASSERT_EQ(view.attached(reinterpret_cast<void*>(window.id()), kPlatformTypeX11EmbedWindowID), kResultOk);
    ASSERT_TRUE(awaitPlaying(rig, [&] { return window.colourCount() > 20; }));
    int turns = 0;
    awaitPlaying(rig, [&] { return ++turns > 200; });  // the page is drawn before its start-up is over
}

// The host's calls, with a run of edits as one.
std::vector<std::string> outline(std::vector<std::string> calls) {
    for (std::string& call : calls)
        if (call.starts_with("edit")) call.resize(call.rfind(' '));
    calls.erase(std::unique(calls.begin(), calls.end()), calls.end());
    return calls;
}

TEST(Vst3Editor, AKnobDragIsOneEditThatMarksTheProjectDirty) {
    constexpr int kKnobX = 648, kKnobY = 87;  // the first filter's cutoff, on the page at its natural size
    Vst3Rig rig;
    rig.activate(48000, 256);
    const auto await = [&](const std::function<bool()>& condition) { return awaitPlaying(rig, condition); };

    TestWindow window{{kPageWidth, kPageHeight}};
    const auto view = owned(rig.controller->createView(Vst::ViewType::kEditor));
    ASSERT_NO_FATAL_FAILURE(openEditor(rig, *view, window));
    ASSERT_EQ(rig.host.calls, std::vector<std::string>{}) << "opening the editor changes nothing";

    const auto cutoff = [&] { return rig.controller->getParamNormalized(kParamCutoffA); };
    window.movePointer(kKnobX, kKnobY);
    window.setButton(true);
    for (const int down : {15, 30, 45}) {
        const double before = cutoff();
        const std::size_t told = rig.host.calls.size();
        window.movePointer(kKnobX, kKnobY + down);
        if (!await([&] { return cutoff() < before && rig.host.calls.size() > told; })) break;
    }
    window.setButton(false);

    const std::string id = std::to_string(kParamCutoffA);
    EXPECT_TRUE(await([&] { return std::ranges::count(rig.host.calls, "end " + id) > 0; }));
    EXPECT_TRUE(await([&] { return std::erase(rig.host.calls, "dirty") == 1; }));
    ASSERT_EQ(outline(rig.host.calls), (std::vector{"begin " + id, "edit " + id, "end " + id}));
    EXPECT_GE(rig.host.calls.size(), 5u);
    EXPECT_EQ(rig.host.calls.end()[-2], "edit " + id + ' ' + std::to_string(cutoff()));

    view->removed();
    awaitBrowserExit();
}

// Opens the editor in a window of its own, lets the page start up, and closes it again.
void openAndCloseEditor(Vst3Rig& rig) {
    TestWindow window{{kPageWidth, kPageHeight}};
    const auto view = owned(rig.controller->createView(Vst::ViewType::kEditor));
    ASSERT_NO_FATAL_FAILURE(openEditor(rig, *view, window));
    view->removed();
    int turns = 0;
    awaitPlaying(rig, [&] { return ++turns > 50; });
}

// As a host reopens a project: it loads the state, reads the values and keeps them as its own.
TEST(Vst3Editor, AReopenedProjectStaysUnmodifiedWhileItsEditorOpensAndCloses) {
    std::string project;
    {
        Vst3Rig earlier;
        earlier.activate(48000, 256);
        earlier.controller->setParamNormalized(kParamFold, 0.75);
        openAndCloseEditor(earlier);
        earlier.controller->setParamNormalized(kParamCutoffA, 0.3);
        project = earlier.saveState();
    }
    Vst3Rig rig;
    rig.activate(48000, 256);
    ASSERT_TRUE(rig.loadState(project));
    EXPECT_EQ(rig.controller->getParamNormalized(kParamFold), 0.75);
    openAndCloseEditor(rig);
    EXPECT_EQ(rig.host.calls, std::vector<std::string>{});
    awaitBrowserExit();
}

}  // namespace
}  // namespace virela::test
