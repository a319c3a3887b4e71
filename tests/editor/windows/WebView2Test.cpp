/*
 * Runs the editor's WebView2 view against the scripted runtime, with a real Win32 window, message
 * queue and timers. The fixture attaches a host at once, which leaves an environment request open;
 * completing the environment and then the controller brings the view up. From there a test raises
 * events or pumps messages, and compares the runtime's calls and scripts, the hook calls and the
 * notice in the window. Timers fire only while messages are dispatched, so checks that depend on
 * time go through pump or pumpUntil.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/Folders.h"
#include "platform/windows/Win32Desktop.h"
#include "resources/Resources.h"
#include "tests/editor/EditorRig.h"
#include "tests/editor/windows/ScriptedRuntime.h"
#include "tests/support/TempFolder.h"

namespace virela::test {
namespace {

using Calls = std::vector<std::string>;

const std::string kOrigin = "https://virela.example/";

// The kind of apartment that the calling thread is in, if any.
std::optional<APTTYPE> apartment() {
    APTTYPE type{};
    APTTYPEQUALIFIER qualifier{};
    return SUCCEEDED(CoGetApartmentType(&type, &qualifier)) ? std::optional(type) : std::nullopt;
}

// The Windows view in a real window, with real timers.
class WebView2 : public testing::Test {
protected:
    WebView2() { host->attach(reinterpret_cast<platform::NativeWindow>(window)); }

    ~WebView2() override {
        // The host goes first: the count below means something only once the view has let go of
        // its objects, and the window has to outlast the view inside it.
        host.reset();
        EXPECT_EQ(runtime.liveObjects, 0) << "every reference is released";
        DestroyWindow(window);
    }

    void completeView() {
        // The controller is asked for when the environment arrives, so this order is fixed.
        runtime.completeEnvironment();
        runtime.completeController();
    }

    static void pump(DWORD milliseconds) {
        // Without a window, PeekMessageW takes the messages of the whole thread, timers included.
        for (const ULONGLONG end = GetTickCount64() + milliseconds; GetTickCount64() < end; Sleep(1))
            for (MSG message; PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE);) DispatchMessageW(&message);
    }

    template <typename Condition>
    static bool pumpUntil(Condition condition) {
        // At 2000 rounds of 10 ms, a condition that does not come true gives up after some 20
        // seconds.
        for (int round = 0; round < 2000 && !condition(); ++round) pump(10);
        return condition();
    }

    static HWND makeWindow() {
        // A popup without a border at 0, 0 has equal client and screen coordinates, so
        // GetWindowRect of a child can be compared directly. The 700 by 400 gives the view's first
        // bounds and the place of a notice: 20 from the left and right, so 20 to 680, and 60 high
        // in the middle, (400 - 60) / 2 = 170 to 230.
        return CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 700, 400, nullptr, nullptr, nullptr, nullptr);
    }

    // What the editor's window says in place of the view, if anything.
    std::string notice() const { return noticeIn(window); }
    static std::string noticeIn(HWND parent) {
        // The scripted runtime makes no windows, so a child found here is the notice.
        const HWND child = GetWindow(parent, GW_CHILD);
        wchar_t text[1024]{};
        if (child) GetWindowTextW(child, text, std::size(text));
        return platform::toUtf8(text);
    }

    void reopen() {
        // The new host is built while the old one still exists, but it is attached after the old
        // one has gone.
        host = std::make_unique<WebViewHost>(desktop, feed, recordingHooks(hookCalls));
        host->attach(reinterpret_cast<platform::NativeWindow>(window));
    }

    // The order of these members matters: the host uses the desktop and the feed, and the desktop
    // calls into the runtime, so the host has to be made last and destroyed first.
    HWND window = makeWindow();
    ScriptedRuntime runtime;
    platform::Win32Desktop desktop{{ScriptedRuntime::createEnvironment, "C:\\Virela\\WebView2Loader.dll"}};
    UiFeed feed;
    Calls hookCalls;
    std::unique_ptr<WebViewHost> host = std::make_unique<WebViewHost>(desktop, feed, recordingHooks(hookCalls));
};

TEST_F(WebView2, IsSetUpInOrderAndThenFed) {
    // There is no view yet, so this script is dropped and not kept for later.
    host->runScript("tooEarly()");
    completeView();
    host->setSize({1050, 600});
    // The document script and the handlers have to be in place before Navigate, or the page could
    // start without its message bridge. The last bounds come from setSize.
    EXPECT_EQ(runtime.calls,
              (Calls{"CreateEnvironment " + platform::localDataFolder() + "\\Tavros\\Virela\\WebView2",
                     "CreateController", "Bounds 0 0 700 400", "Background 0", "ExternalDrop 0", "DevTools 0",
                     "ContextMenus 0", "ZoomControl 0", "AcceleratorKeys 0", "NavigationStarting",
                     "DocumentScript if(!window.webkit&&window.chrome&&window.chrome.webview){window.webkit={"
                     "messageHandlers:{virela:{postMessage:function(m){window.chrome.webview.postMessage("
                     "JSON.stringify(m))}}}};}",
                     "WebMessageReceived", "MoveFocusRequested", "Filter " + kOrigin + '*', "WebResourceRequested",
                     "ProcessFailed", "Navigate " + kOrigin, "Bounds 0 0 1050 600"}));
    EXPECT_EQ(runtime.scripts, Calls{});

    ASSERT_TRUE(pumpUntil([&] { return runtime.scripts.size() == 3; }));
    // No script has been completed so far, so this change waits until completeScripts lets the
    // next one out.
    feed.hostChanges[kParamFold].post(0.5);
    pump(100);
    EXPECT_EQ(runtime.scripts.size(), 3u) << "the first script is still running";
    runtime.completeScripts();
    ASSERT_TRUE(pumpUntil([&] { return runtime.scripts.size() == 4; }));
    EXPECT_TRUE(contains(runtime.scripts.back(), "'fold', 0.5"));

    host.reset();
    EXPECT_EQ(runtime.calls.back(), "Close");
    // The runtime still holds the handlers after Close, so they can be invoked although the host
    // is gone, and must then do nothing.
    runtime.completeScripts();
    runtime.postMessage(kOrigin, pageMessage("fold", 1));
    pump(100);
    EXPECT_EQ(runtime.scripts.size(), 4u);
    EXPECT_EQ(hookCalls, Calls{});
}

TEST_F(WebView2, WorksWithAnOlderRuntime) {
    // QueryInterface now fails, so whatever needs a newer interface is out of reach, and the view
    // has to arrive at the page without it.
    runtime.offersNewerInterfaces = false;
    completeView();
    EXPECT_EQ(runtime.calls.back(), "Navigate " + kOrigin);
}

TEST_F(WebView2, ServesThePageAndNothingElse) {
    completeView();
    const auto page = runtime.request(kOrigin);
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.reason, "OK");
    EXPECT_EQ(page.headers, "Content-Type: text/html; charset=utf-8");
    // EXPECT_EQ would print the whole page on a mismatch.
    EXPECT_TRUE(page.body == resources::editorPage());

    const auto icon = runtime.request(kOrigin + "favicon.ico");
    EXPECT_EQ(icon.status, 404);
    EXPECT_EQ(icon.reason, "Not Found");
    EXPECT_EQ(icon.headers, page.headers);
    EXPECT_FALSE(icon.body);

    // The scheme is matched without regard to case. Navigation to another website is let through,
    // but the next test shows that a foreign address cannot send messages.
    EXPECT_TRUE(runtime.isNavigationCancelled("FILE:///C:/a.html"));
    EXPECT_FALSE(runtime.isNavigationCancelled("https://elsewhere.example/"));
}

TEST_F(WebView2, TakesTextMessagesFromItsOwnPageOnly) {
    completeView();
    runtime.postMessage(kOrigin, std::nullopt);
    runtime.postMessage("https://virela.example.org/", pageMessage("__saveKit", "C:\\a"));
    // A fragment after the address still counts as the page. The umlaut and the emoji, which takes
    // two UTF-16 units, check the way through UTF-16 and back.
    runtime.postMessage(kOrigin + "#top", pageMessage("__loadSample", "C:\\Klänge\\🎹.wav"));
    EXPECT_EQ(hookCalls, Calls{"sample C:\\Klänge\\🎹.wav"});
}

TEST_F(WebView2, PassesKeysAndFocusToTheHost) {
    completeView();
    runtime.postMessage(kOrigin, pageMessage("__hostKeyDown", VK_SPACE));
    runtime.postMessage(kOrigin, pageMessage("__hostKeyUp", VK_RCONTROL));
    MSG message;
    ASSERT_TRUE(PeekMessageW(&message, window, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
    EXPECT_EQ(message.wParam, WPARAM{VK_SPACE});
    // The low word holds a repeat count of 1, and above it stands 0x39, the scan code of the space
    // bar.
    EXPECT_EQ(message.lParam, LPARAM{0x00390001});
    ASSERT_TRUE(PeekMessageW(&message, window, WM_KEYUP, WM_KEYUP, PM_REMOVE));
    // Scan code 0x1D with bit 24, which tells the right Ctrl key from the left, and with bits 30
    // and 31, which mark a key going up.
    EXPECT_EQ(message.lParam, LPARAM{0xC11D0001});

    EXPECT_TRUE(runtime.isFocusMoveHandled());
    runtime.postMessage(kOrigin, pageMessage("__keyboard", 1));
    EXPECT_FALSE(runtime.isFocusMoveHandled());
    // With the focus taken away first, finding it on the window afterwards shows that the closing
    // host put it there.
    SetFocus(nullptr);
    host.reset();
    EXPECT_EQ(GetFocus(), window);
}

// The view has made the thread an apartment, which the dialog needs.
TEST_F(WebView2, TheSaveDialogAnswersUnlessTheEditorHasClosedBehindIt) {
    completeView();
    const TempFolder folder;
    // Closing comes second, since it leaves no host for another round.
    for (const bool closes : {false, true}) {
        const std::string name = closes ? "late" : "Glöckchen";
        bool confirmed = false;
        // The dialog's own message loop runs this.
        const auto user =
            desktop.startTimer(reinterpret_cast<platform::NativeWindow>(window), std::chrono::milliseconds(200), [&] {
                const HWND dialog = GetActiveWindow();
                // Until the dialog is up and active, the callback leaves and the timer tries
                // again.
                if (GetWindow(dialog, GW_OWNER) != window) return;
                if (closes) host.reset();
                confirmed = true;
                // Posted and not sent, so the callback has finished before the dialog acts on its
                // OK button.
                PostMessageW(dialog, WM_COMMAND, IDOK, 0);
            });
        runtime.postMessage(
            kOrigin,
            pageMessage("__exportTavro", "{\"content\":\"text\",\"filename\":" + jsonText(folder / name) + '}'));
        EXPECT_FALSE(confirmed) << "no dialog may run inside the runtime's event";
        // The dialog runs nested inside pump, which returns after the dialog has ended, so the
        // file can be checked as soon as the wait is over.
        ASSERT_TRUE(pumpUntil([&] { return confirmed; }));
        EXPECT_EQ(folder.read(name + ".tavro"), closes ? "<unreadable>" : "text");
        const bool answered = contains(joined(std::exchange(runtime.scripts, {})), "virelaPresetSaveResult(true");
        EXPECT_EQ(answered, !closes);
    }
    EXPECT_FALSE(host);
}

TEST_F(WebView2, AnEnvironmentThatComesAfterClosingIsLeftAlone) {
    host.reset();
    runtime.completeEnvironment();
    // The one call is the fixture's own CreateEnvironment, so no controller was asked for.
    EXPECT_EQ(runtime.calls.size(), 1u);
}

TEST_F(WebView2, AControllerThatComesAfterANewAttachIsClosed) {
    runtime.completeEnvironment();
    // The first attach is still waiting for its controller, so the one that arrives below belongs
    // to a view that has been replaced.
    host->attach(reinterpret_cast<platform::NativeWindow>(window));
    runtime.calls.clear();
    runtime.completeController();
    EXPECT_EQ(runtime.calls, Calls{"Close"});
}

TEST_F(WebView2, SaysWhyItCannotBeCreated) {
    const std::string repair =
        "The editor could not start its browser: install or repair the Microsoft Edge WebView2 "
        "Runtime and open this window again.";
    const std::string install =
        "To see the editor, install the Microsoft Edge WebView2 Runtime from Microsoft's "
        "website and open this window again.";
    const struct {
        HRESULT refusal, environment, controller;
        std::string notice;
    } cases[] = {
        {S_OK, E_FAIL, S_OK, repair},
        {S_OK, S_OK, E_ACCESSDENIED, repair},
        {S_OK, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), S_OK, install},
        {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), S_OK, S_OK, install},
    };
    for (const auto& [refusal, environment, controller, expected] : cases) {
        runtime.refusal = refusal;
        reopen();
        // A step that failed leaves no handler for the next one, and completing that anyway would
        // itself report a test failure.
        if (SUCCEEDED(refusal)) runtime.completeEnvironment(environment);
        if (SUCCEEDED(environment) && SUCCEEDED(refusal)) runtime.completeController(controller);
        EXPECT_EQ(notice(), expected);

        const HWND shown = GetWindow(window, GW_CHILD);
        RECT place{};
        ASSERT_TRUE(GetWindowRect(shown, &place));
        EXPECT_EQ((std::array{place.left, place.top, place.right, place.bottom}),
                  (std::array<LONG, 4>{20, 170, 680, 230}));
        // With a notice in place of the view, a new size must do no harm and a script has nowhere
        // to go.
        host->setSize({1, 1});
        host->runScript("dropped()");
        pump(100);
        EXPECT_EQ(runtime.scripts, Calls{});
        host.reset();
        EXPECT_FALSE(IsWindow(shown));
    }
}

TEST_F(WebView2, OpensInAnApartmentOfItsOwnAndLeavesTheHostsAlone) {
    // The fixture's host is closed on the thread that attached it.
    host.reset();
    // On a thread of its own, which no other test can have left in an apartment.
    std::thread([&] {
        const HWND parent = makeWindow();
        const auto open = [&] {
            // The runtime is shared with the main thread, which waits in join and so does not
            // touch it meanwhile.
            runtime.calls.clear();
            auto editor = std::make_unique<WebViewHost>(desktop, feed, recordingHooks(hookCalls));
            editor->attach(reinterpret_cast<platform::NativeWindow>(parent));
            return editor;
        };
        auto editor = open();
        completeView();
        EXPECT_EQ(runtime.calls.back(), "Navigate " + kOrigin) << "opened on a thread that COM did not know";
        editor.reset();
        EXPECT_EQ(apartment(), std::nullopt) << "the view ends the apartment that it began";

        for (const DWORD model : {COINIT_APARTMENTTHREADED, COINIT_MULTITHREADED}) {
            if (FAILED(CoInitializeEx(nullptr, model))) return ADD_FAILURE();
            // Taken before the editor opens, to be compared once it has closed.
            const auto hostsOwn = apartment();
            editor = open();
            if (model == COINIT_MULTITHREADED) {
                // createEnvironment refuses this thread before it records anything, so the list
                // stays empty.
                EXPECT_EQ(runtime.calls, Calls{}) << "the runtime refuses a thread of many";
                EXPECT_EQ(
                    noticeIn(parent),
                    "This host opens the editor on a thread that cannot show it, but the sound plays on as usual.");
            } else {
                completeView();
                EXPECT_EQ(runtime.calls.back(), "Navigate " + kOrigin);
                EXPECT_EQ(noticeIn(parent), "");
            }
            // The editor has to be gone before CoUninitialize ends the apartment it was opened in.
            editor.reset();
            EXPECT_EQ(apartment(), hostsOwn);
            CoUninitialize();
        }
        DestroyWindow(parent);
    }).join();
}

TEST_F(WebView2, SaysWhereItsLoaderBelongs) {
    host.reset();
    for (const auto& [path, expected] :
         {std::pair{"C:\\Plug-ins\\Virela\\WebView2Loader.dll",
                    "To see the editor, put the WebView2Loader.dll that came with Virela into the folder "
                    "C:\\Plug-ins\\Virela and open this window again."},
          {"", "This build of Virela was made without its editor, but the sound works as usual."}}) {
        // There is no function to create an environment, just the loader's path. The notice names
        // the folder from that path without the file name.
        platform::Win32Desktop withoutLoader{{nullptr, path}};
        WebViewHost editor(withoutLoader, feed, recordingHooks(hookCalls));
        // The editor of one round is destroyed before the next begins, so notice() finds the
        // current one.
        editor.attach(reinterpret_cast<platform::NativeWindow>(window));
        EXPECT_EQ(notice(), expected);
        EXPECT_EQ(runtime.calls.size(), 1u) << "only the fixture's own editor asked the runtime";
    }
}

TEST_F(WebView2, RestartsAfterTheBrowserHasGone) {
    completeView();
    // The list includes the CreateEnvironment from the fixture, so it is the whole startup and can
    // be compared with the restart.
    const Calls firstTime = std::exchange(runtime.calls, {});
    // Losing the GPU process causes no call. The Close and the restart below follow from the
    // browser's exit.
    runtime.failProcess(COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED);
    EXPECT_EQ(hookCalls, Calls{});
    runtime.failProcess(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
    // The slot was emptied when the first environment arrived, so a handler in it means a new
    // request.
    ASSERT_TRUE(pumpUntil([&] { return runtime.onEnvironment != nullptr; }));
    completeView();
    EXPECT_EQ(runtime.calls.front(), "Close");
    EXPECT_EQ(Calls(runtime.calls.begin() + 1, runtime.calls.end()), firstTime);
}

TEST_F(WebView2, ShowsOneNoticeAfterGivingUp) {
    completeView();
    runtime.calls.clear();
    for (int i = 0; i < 8; ++i) runtime.failProcess(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
    // Eight failures in a row cause one reload and then hide the view. The failures after that
    // change nothing, and the view is hidden but not closed.
    EXPECT_EQ(runtime.calls, (Calls{"Navigate " + kOrigin, "Visible 0"}));

    const HWND notice = GetWindow(window, GW_CHILD);
    RECT place{};
    ASSERT_TRUE(GetWindowRect(notice, &place));
    EXPECT_EQ((std::array{place.left, place.top, place.right, place.bottom}), (std::array<LONG, 4>{20, 170, 680, 230}));
    host.reset();
    EXPECT_FALSE(IsWindow(notice));
}

}  // namespace
}  // namespace virela::test
