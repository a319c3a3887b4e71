/*
 * Makes the page's renderer or browser fail on a simulated clock and checks when the editor loads
 * the page again, opens a new view or gives up. Time moves only through advance, so delays are
 * measured without waiting.
 */
#include <gtest/gtest.h>

#include "tests/editor/EditorRig.h"

namespace virela::test {
namespace {

using platform::ViewFailure;

// Fails the renderer and gives the seconds until the page is loaded again, or -1 if it is not within ten.
double reloadDelay(EditorRig& rig, ViewFailure failure = ViewFailure::RendererExited) {
    rig.screen.record.navigations.clear();
    rig.screen.client()->onProcessFailed(failure);
    // Looks before it advances, so an immediate reload gives 0.0. The steps are 0.01 s, which is
    // why the tests allow 0.011.
    for (int hundredths = 0; hundredths < 1000; ++hundredths, rig.screen.advance(0.01))
        if (!rig.screen.record.navigations.empty()) return hundredths / 100.0;
    return -1.0;
}

TEST(Recovery, ReloadsBackOffAndTheSeventhFailureLeavesTheNotice) {
    EditorRig rig;
    for (const double expected : {0.0, 0.5, 1.0, 2.0, 4.0, 8.0}) {
        EXPECT_NEAR(reloadDelay(rig), expected, 0.011);
        // Long enough to show that one failure brings a single reload, yet short of the 30 seconds
        // that would start the count again.
        rig.screen.advance(20.0);
        EXPECT_EQ(rig.screen.record.navigations, std::vector<std::string>{"https://virela.example/"});
        EXPECT_EQ(rig.screen.record.notice, "");
    }
    // An unresponsive renderer counts together with the exits before it, so this is the seventh
    // failure.
    EXPECT_EQ(reloadDelay(rig, ViewFailure::RendererUnresponsive), -1.0);
    EXPECT_EQ(rig.screen.record.notice,
              "The interface stopped loading. Close this window and open it again.\r\nThe sound keeps playing.");

    rig.screen.advance(60.0);
    EXPECT_EQ(reloadDelay(rig), -1.0) << "giving up is for good";
}

TEST(Recovery, HalfAMinuteOfHealthStartsTheCountAgain) {
    EditorRig rig;
    for (int i = 0; i < 3; ++i) reloadDelay(rig);
    rig.screen.advance(30.0);
    EXPECT_EQ(reloadDelay(rig), 0.0);
    EXPECT_NEAR(reloadDelay(rig), 0.5, 0.011);
}

TEST(Recovery, AFailureReplacesAPendingReload) {
    EditorRig rig;
    // This failure is answered at once, and the next one waits 0.5 s. A third comes 0.3 s into
    // that wait and must start a full 1.0 s. Had the old reload stayed, it would show after 0.2 s.
    reloadDelay(rig);
    rig.screen.client()->onProcessFailed(ViewFailure::RendererExited);
    rig.screen.advance(0.3);
    EXPECT_NEAR(reloadDelay(rig), 1.0, 0.011);
}

TEST(Recovery, TheFeedWaitsForTheReloadedPage) {
    EditorRig rig;
    rig.tick();
    rig.screen.client()->onProcessFailed(ViewFailure::RendererExited);
    EXPECT_EQ(rig.hookCalls, std::vector<std::string>{"lost"});
    // Posted while no page is there to take it, so it must be kept until the page reports ready.
    rig.feed.hostChanges[kParamFold].post(0.25);
    EXPECT_EQ(rig.tick(), "");

    rig.post("__ready", 0);
    const std::string scripts = rig.tick();
    EXPECT_TRUE(scripts.starts_with("if(window.virelaSeedStatus) window.virelaSeedStatus("));
    // The voice levels have not changed, but the new page knows nothing yet and must be sent
    // everything again.
    EXPECT_TRUE(contains(scripts, "virelaSetVoiceActivity"));
    EXPECT_TRUE(contains(scripts, "virelaSetParam('fold', 0.25)"));
}

TEST(Recovery, TheBrowserIsRestartedThreeTimes) {
    EditorRig rig;
    // The first view counts as one, so three restarts make four. The fourth failure opens no more.
    for (const int expectedViews : {2, 3, 4, 4}) {
        const int before = rig.screen.record.viewsOpened;
        rig.screen.client()->onProcessFailed(ViewFailure::BrowserExited);
        rig.screen.client()->onProcessFailed(ViewFailure::BrowserExited);  // ignored while a restart is pending
        EXPECT_EQ(rig.screen.record.viewsOpened, before) << "not from inside the view's own event";
        rig.screen.advance(1.0);
        EXPECT_EQ(rig.screen.record.viewsOpened, expectedViews);
    }
}

TEST(Recovery, ClosingTheEditorCancelsWhatIsPending) {
    EditorRig rig;
    // The second exit leaves a reload waiting and the browser's exit a restart, so closing has
    // timed work to cancel.
    for (const auto failure : {ViewFailure::RendererExited, ViewFailure::RendererExited, ViewFailure::BrowserExited})
        rig.screen.client()->onProcessFailed(failure);
    rig.host.reset();
    // Forgets the views and page loads so far, so that what is counted below can only come after
    // the closing.
    rig.screen.record = {};
    rig.screen.advance(10.0);
    EXPECT_EQ(rig.screen.record.viewsOpened, 0);
    EXPECT_TRUE(rig.screen.record.navigations.empty());
}

}  // namespace
}  // namespace virela::test
