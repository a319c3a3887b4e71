#include "editor/WebViewHost.h"

#include <utility>

#include "base/Text.h"
#include "editor/PageScripts.h"
#include "editor/PresetCommands.h"
#include "editor/Router.h"
#include "library/FactoryBank.h"
#include "platform/Folders.h"
#include "platform/Paths.h"
#include "resources/Resources.h"

namespace virela {
namespace {

using namespace std::chrono_literals;

constexpr auto kTickPeriod = 33ms;
constexpr std::string_view kHtmlType = "text/html; charset=utf-8";

// The page posts to a WebKit-style message handler, and this builds one where the browser has none.
constexpr char kMessageShim[] =
    "if(!window.webkit&&window.chrome&&window.chrome.webview){window.webkit={messageHandlers:{virela:{postMessage:"
    "function(m){window.chrome.webview.postMessage(JSON.stringify(m))}}}};}";

constexpr char kAltDownScript[] =
    "window.dispatchEvent(new KeyboardEvent('keydown',{key:'Alt',code:'AltLeft',altKey:true}));";
constexpr char kAltUpScript[] = "window.dispatchEvent(new KeyboardEvent('keyup',{key:'Alt',code:'AltLeft'}));";

constexpr char kGaveUpNotice[] =
    "The interface stopped loading. Close this window and open it again.\r\nThe sound keeps playing.";

std::string userDataFolder() {
    const std::string base = platform::localDataFolder();
    return base.empty() ? base : platform::joinPath(base, platform::withNativeSeparators("Tavros/Virela/WebView2"));
}

}  // namespace

WebViewHost::WebViewHost(platform::Desktop& desktop, UiFeed& feed, PageHooks hooks)
    : desktop_(desktop), feed_(feed), hooks_(std::move(hooks)) {}

WebViewHost::~WebViewHost() { detach(); }

void WebViewHost::attach(platform::NativeWindow parent) {
    detach();
    parent_ = parent;
    seedFactoryBank();
    seedingRoundsSeen_ = seedingRounds();
    view_ = desktop_.createView(parent_, *this);
    view_->open({userDataFolder(), kMessageShim});
}

void WebViewHost::detach() {
    if (std::exchange(pageHasKeyboard_, false)) view_->focusParent();
    tickTimer_.reset();
    restartTimer_.reset();
    reloadTimer_.reset();
    viewCreated_ = false;
    scriptInFlight_ = false;
    view_.reset();
}

void WebViewHost::setSize(platform::PixelSize size) {
    if (view_) view_->setSize(size);
}

void WebViewHost::runScript(std::string_view script) {
    if (viewCreated_ && !script.empty()) view_->runScript(script, {});
}

void WebViewHost::pushParam(int index, double normalized) {
    runScript(paramScript(index, normalized, ParamOrigin::Host));
}

void WebViewHost::resyncFeed() {
    feedWriter_.resetFeedCaches();
    scriptInFlight_ = false;
}

void WebViewHost::onViewCreated() {
    viewCreated_ = true;
    loadPage();
    tickTimer_ = desktop_.startTimer(parent_, kTickPeriod, [this] { tick(); });
}

void WebViewHost::loadPage() { view_->navigate(view_->pageOrigin()); }

platform::WebResource WebViewHost::onResourceRequested(std::string_view uri) {
    if (uri == view_->pageOrigin()) return {200, "OK", kHtmlType, resources::editorPage()};
    return {404, "Not Found", kHtmlType, {}};
}

bool WebViewHost::allowsNavigation(std::string_view uri) const {
    constexpr std::string_view kFileScheme = "file:";
    return !equalsIgnoreCase(uri.substr(0, kFileScheme.size()), kFileScheme);
}

void WebViewHost::onWebMessage(std::string_view source, std::string_view text) {
    // Any document that the view is taken to gets the bridge, and some commands write files.
    if (!source.starts_with(view_->pageOrigin())) return;
    try {
        const PageMessage message = readPageMessage(text);
        if (message.name == "__keyboard") {
            pageHasKeyboard_ = message.number > 0.5;
            return;
        }
        if (message.name == "__ready") onPageReady();
        dispatchPageMessage(message, *view_, hooks_);
    } catch (...) {
        // A message that cannot be handled is dropped, and reaches neither the browser nor the host.
    }
}

void WebViewHost::onPageReady() {
    rendererFailed_ = false;
    feedWriter_.resetFeedCaches();
    runScript(seedStatusScript(seedStatus()));
}

void WebViewHost::onProcessFailed(platform::ViewFailure failure) {
    if (failure == platform::ViewFailure::BrowserExited)
        restartBrowser();
    else
        reloadRenderer();
    callHook(hooks_.onPageLost);
}

// From a timer, because a view cannot be replaced from inside one of its own events.
void WebViewHost::restartBrowser() {
    if (restartTimer_ || !recovery_.takeBrowserRestart()) return;
    restartTimer_ = desktop_.startTimer(parent_, 0ms, [this] { attach(parent_); });
}

void WebViewHost::reloadRenderer() {
    rendererFailed_ = true;
    reloadTimer_.reset();
    const auto delay = recovery_.takeReloadDelay(desktop_.seconds());
    if (!delay) {
        view_->showNotice(kGaveUpNotice);
    } else if (*delay == 0ms) {
        loadPage();
    } else {
        reloadTimer_ = desktop_.startTimer(parent_, *delay, [this] {
            reloadTimer_.reset();
            loadPage();
        });
    }
}

void WebViewHost::tick() {
    stepSeeding();
    reportAltKey();
    // A slow page is never flooded: what changes meanwhile stays in the feed and goes out in its newest state.
    if (scriptInFlight_ || rendererFailed_) return;

    // A rewrite of the bank that ended since the page listed the presets.
    if (const unsigned rounds = seedingRounds(); rounds != seedingRoundsSeen_) {
        seedingRoundsSeen_ = rounds;
        runScript(seedStatusScript(seedStatus()));
        onListPresets(*view_);
    }

    const FeedScripts scripts = feedWriter_.collect(feed_);
    runScript(scripts.tuning);
    runScript(scripts.degrees);
    if (scripts.main.empty()) return;
    scriptInFlight_ = true;
    if (!view_->runScript(scripts.main, [this] { scriptInFlight_ = false; })) scriptInFlight_ = false;
}

// Hosts keep the Alt key for their menus, so the page would never see it.
void WebViewHost::reportAltKey() {
    const bool down = view_->isAltHeld();
    if (std::exchange(altDown_, down) != down) runScript(down ? kAltDownScript : kAltUpScript);
}

}  // namespace virela
