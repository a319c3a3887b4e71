/*
 * Drives a web view through its helper process and browser, inside a window that the test owns.
 * The fixture is also the view's client: the callbacks collect messages, requests and failures in
 * its members, and the tests wait for those with await, which has the desktop polled meanwhile.
 * What was drawn is judged by the window's pixels. SetUp ends only when the page has sent its
 * greeting, so each test starts with a loaded page.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <thread>

#include "platform/Desktop.h"
#include "tests/support/TempFolder.h"
#include "tests/view/linux/TestWindow.h"

namespace virela::test {
namespace {

using platform::ViewFailure;
using Texts = std::vector<std::string>;

// The same colour as the background in kPage; the two must change together.
constexpr std::uint32_t kPageColour = 0x3366CC;
// The greeting reports three things at once: that the script given to open ran before the page's
// own, that the page counts as a secure context, and that window.chrome.webview exists. Its é
// shows that text outside ASCII survives the way.
constexpr std::string_view kPage = R"(<body style="background:#3366cc"><script>
    function say(text) { window.webkit.messageHandlers.virela.postMessage(text); }
    onkeydown = event => say('key ' + event.keyCode);
    onmouseup = () => say('click');
    say('é ' + [early, isSecureContext, !!window.chrome.webview]);
</script>)";

// The real helper and the real browser, showing a page of the test's own.
class HelperView : public testing::Test, public platform::WebViewClient {
protected:
    void SetUp() override { ASSERT_TRUE(openView()); }

    void TearDown() override {
        // The view must go before the wait, as it is what keeps the browser in use.
        view.reset();
        awaitBrowserExit();
    }

    bool openView() {
        // Without this the old view would live until the assignment, and so overlap with the new
        // one.
        view.reset();
        view = desktop->createView(window.id(), *this);
        // Opening leads to onViewCreated, which navigates to the origin; onResourceRequested then
        // serves kPage, whose script posts the greeting awaited below.
        view->open({folder.path(), "var early = 1;"});
        return hears("é 1,true,true");
    }

    bool await(const std::function<bool()>& condition) {
        return waitUntil(condition, [&] { desktop->poll(); });
    }

    bool hears(const std::string& text) {
        // Messages arrive as JSON, so a string has quotes around it. Matches are erased, so a
        // second call for the same text waits for a new message.
        return await([&] { return std::erase(messages, '"' + text + '"') > 0; });
    }

    bool shows(int x, int y) {
        return await([&] { return window.colourAt(x, y) == kPageColour; });
    }

    // Uses view, so it relies on createView having returned before the callback comes.
    void onViewCreated() override { view->navigate(view->pageOrigin()); }
    void onProcessFailed(ViewFailure failure) override { failures.push_back(failure); }
    bool allowsNavigation(std::string_view uri) const override { return !uri.ends_with("refused"); }
    bool keepsFocus() const override { return true; }

    void onWebMessage(std::string_view source, std::string_view text) override {
        lastSource = source;
        messages.emplace_back(text);
    }

    platform::WebResource onResourceRequested(std::string_view uri) override {
        // Recorded before the answer is chosen, so requests that get a 404 are listed too.
        requests.emplace_back(uri);
        if (uri == view->pageOrigin()) return {200, "OK", "text/html; charset=utf-8", kPage};
        return {404, "Not Found", "text/html; charset=utf-8", {}};
    }

    TempFolder folder;
    TestWindow window{{400, 300}};
    std::unique_ptr<platform::Desktop> desktop = platform::createDesktop();
    // Its callbacks fill the lists below, so TearDown ends it while they still exist.
    std::unique_ptr<platform::WebView> view;
    std::string lastSource;
    Texts messages;
    Texts requests;
    std::vector<ViewFailure> failures;
};

TEST_F(HelperView, ShowsThePageResizesAndTalksBothWays) {
    EXPECT_EQ(lastSource, view->pageOrigin());
    // The last pixel of the 400 by 300 window, which has the colour only if the page fills it.
    EXPECT_TRUE(shows(399, 299));
    // One size larger than the window at the start and one smaller, so that growing and shrinking
    // are both tried.
    for (const platform::PixelSize size : {platform::PixelSize{640, 360}, {210, 120}}) {
        window.resize(size);
        view->setSize(size);
        EXPECT_TRUE(await([&] { return window.childSize() == size; }));
        EXPECT_TRUE(shows(size.width - 1, size.height - 1));
    }

    // Far more than the socket takes at once, in each direction.
    const std::string large(6'000'000, 'x');
    int finished = 0;
    view->runScript("say('" + large + "')", [&] { ++finished; });
    // The completion is expected even from a script that throws, which brings the count to 2.
    view->runScript("throw 1", [&] { ++finished; });
    EXPECT_TRUE(hears(large));
    EXPECT_TRUE(await([&] { return finished == 2; }));

    view->showNotice("Gone.\r\nReally.");
    // More than two colours mean that text was drawn, not just a plain area.
    EXPECT_TRUE(await([&] { return window.colourAt(1, 1) != kPageColour && window.colourCount() > 2; }));
}

TEST_F(HelperView, AsksBeforeNavigatingAndNamesAForeignDocument) {
    // The message comes 300 ms after the attempt, from the old page, so the page was not replaced.
    // The list of requests then shows that the refused address was not even asked for.
    view->runScript("location = 'refused'; setTimeout(() => say('still here'), 300)", {});
    EXPECT_TRUE(hears("still here"));
    EXPECT_EQ(requests, Texts{std::string(view->pageOrigin())});

    view->navigate("data:text/html,<script>webkit.messageHandlers.virela.postMessage('foreign')</script>");
    EXPECT_TRUE(hears("foreign"));
    EXPECT_TRUE(lastSource.starts_with("data:")) << lastSource;
}

TEST_F(HelperView, PassesKeysBetweenPageAndHost) {
    ASSERT_TRUE(shows(50, 50));
    window.click(50, 50);
    // The click gives the page the keyboard, and its message proves that this has happened before
    // a key is typed.
    ASSERT_TRUE(hears("click"));
    window.type("a");
    EXPECT_TRUE(hears("key 65"));
    // A key that the page received must not reach the host's window as well.
    EXPECT_EQ(window.takeKeys(), Texts{});

    // These are Windows virtual key codes, which the window must see as the X key names expected
    // below.
    for (const int key : {0x20, 0x5A, 0x28, 0x23, 0xBF}) view->postKeyToParent(key, true);
    view->postKeyToParent(0x20, false);
    view->focusParent();
    EXPECT_TRUE(await([&] { return window.hasFocus(); }));
    EXPECT_EQ(window.takeKeys(), (Texts{"+space", "+z", "+Down", "+End", "+slash", "-space"}));

    for (const bool down : {true, false}) {
        window.setKey("Alt_L", down);
        EXPECT_TRUE(await([&] { return view->isAltHeld() == down; }));
    }
}

TEST_F(HelperView, TheSaveDialogCompletesTheExtension) {
    std::string chosen;
    view->chooseFile({platform::FileDialog::Mode::Save, "Preset", "tavro", true, ""},
                     [&](const std::string& path) { chosen = path; });
    ASSERT_TRUE(await([&] { return window.focusWindowTitled("Save"); }));
    window.type("glass");
    // The dialog takes no answer until it has read its folder.
    EXPECT_TRUE(await([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // The condition itself presses Return on each try, until the dialog has answered with a
        // path.
        window.type("\n");
        return !chosen.empty();
    }));
    EXPECT_TRUE(chosen.ends_with("/glass.tavro")) << chosen;
}

TEST_F(HelperView, ReportsWhichProcessDiedAndComesBack) {
    const auto killOne = [](const char* name) {
        const auto ids = descendantsNamed(name);
        // Demands exactly one match, so that a stray process fails the test instead of being
        // killed by mistake.
        return ids.size() == 1 && kill(ids[0], SIGKILL) == 0;
    };
    ASSERT_TRUE(killOne("WebKitWebProcess"));
    ASSERT_TRUE(await([&] { return failures.size() == 1; }));
    // After the page's process dies the same view can load again. After the helper dies, further
    // down, scripts are refused and a new view is needed.
    view->navigate(view->pageOrigin());
    EXPECT_TRUE(hears("é 1,true,true"));

    ASSERT_TRUE(killOne("virela-view"));
    ASSERT_TRUE(await([&] { return failures.size() == 2; }));
    EXPECT_EQ(failures, (std::vector{ViewFailure::RendererExited, ViewFailure::BrowserExited}));
    EXPECT_FALSE(view->runScript("1", {}));
    EXPECT_TRUE(openView());
    EXPECT_TRUE(shows(10, 10));

    view.reset();
    // There is no wait here: the helper must be gone by the time reset returns.
    EXPECT_EQ(descendantsNamed("virela-view"), std::vector<int>{});
}

TEST_F(HelperView, ARendererThatDiesAsItStartsIsARendererFailure) {
    const std::vector<int> firstHelper = descendantsNamed("virela-view");
    std::jthread killer = killEachPageProcess();
    for (std::size_t count = 1; count <= 3; ++count) {
        ASSERT_TRUE(await([&] { return failures.size() == count; })) << count;
        // Each failure is answered with a new load, whose process the killer ends in turn.
        view->navigate(view->pageOrigin());
    }
    // Assigning an empty jthread asks the old one to stop and joins it, so it kills nothing after
    // this line.
    killer = {};
    EXPECT_EQ(failures, std::vector(3, ViewFailure::RendererExited));
    EXPECT_NE(descendantsNamed("virela-view"), firstHelper) << "WebKit ends its helper along with such a process";
    // A fourth failure ends the wait as well as the greeting does, and the count below tells the
    // two apart.
    EXPECT_TRUE(await([&] { return failures.size() > 3 || hears("é 1,true,true"); }));
    EXPECT_EQ(failures.size(), 3u);

    view->showNotice("Gone.");
    EXPECT_TRUE(await([&] { return window.colourAt(1, 1) != kPageColour && window.colourCount() > 2; }));
}

TEST_F(HelperView, KeepsLocalStorageForTheNextEditor) {
    view->runScript("localStorage.theme = 'dawn'; say('stored')", {});
    ASSERT_TRUE(hears("stored"));
    view.reset();
    // With the first browser gone, the value can only come from the folder that both views are
    // given.
    awaitBrowserExit();

    ASSERT_TRUE(openView());
    view->runScript("say('theme ' + localStorage.theme)", {});
    EXPECT_TRUE(hears("theme dawn"));
}

}  // namespace
}  // namespace virela::test
