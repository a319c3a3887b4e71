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

}  // namespace
}  // namespace virela::test
