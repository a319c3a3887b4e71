// virela-view-start measures how long the Linux view takes to show the editor's first complete frame: the plate
// fitted to the window, the fonts in, the plug-in's sound on it and no waiting screen, in milliseconds since the
// page's navigation began. Each round opens the editor of the plug-in, which plays all the while, in a window of its
// own and with a browser profile of its own, so that nothing is cached from an earlier round. The rounds take turns
// with the still background that a software renderer gets and with the moving one that a graphics card gets.
// scripts/bench runs it on an X display; it measures and asserts nothing.
//   virela-view-start [ROUNDS]

#include <stdlib.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

#include "platform/Folders.h"
#include "platform/Paths.h"
#include "platform/linux/X11Desktop.h"
#include "plugin/Factory.h"
#include "tools/hosting/HostedPlugin.h"
#include "tools/hosting/linux/EditorWindow.h"

namespace virela {
namespace {

using namespace std::chrono_literals;

// The page posts the time of the frame after its first complete one, which begins once that one has been drawn.
constexpr char kFrameWatch[] = R"({
  const complete = () =>
    document.fonts.status === 'loaded' &&
    window.__virelaScale !== undefined &&
    document.querySelector('.plate[data-held]') === null &&
    document.querySelector('.plate [data-face="front"]') !== null &&
    document.querySelector('.waiting') === null;
  const drawn = (time) => window.webkit.messageHandlers.virela.postMessage({ name: '__firstCompleteFrame', value: time });
  const watch = () => requestAnimationFrame(complete() ? drawn : watch);
  requestAnimationFrame(watch);
})";
// The machine's software renderer passed off as a graphics card, so that the page starts its moving background as it
// would on a musician's machine.
constexpr char kFastWebGl[] = R"({
  const { getParameter } = WebGL2RenderingContext.prototype;
  WebGL2RenderingContext.prototype.getParameter = function (name) {
    return name === 0x9246 ? 'a graphics card' : getParameter.call(this, name);
  };
})";

struct Background {
    const char* name;
    const char* script;
};
constexpr std::array<Background, 2> kBackgrounds{{{"still background", ""}, {"moving background", kFastWebGl}}};

constexpr std::string_view kFrameMessage = R"("name":"__firstCompleteFrame")";
constexpr std::string_view kValueKey = R"("value":)";

constexpr auto kRoundLimit = 30s;
constexpr std::uint32_t kFrames = 480;

std::optional<double> firstFrame;
const Background* background = &kBackgrounds[0];

// Hands the page's messages to the editor, but for the one that the frame watch posts.
class WatchedClient final : public platform::WebViewClient {
public:
    explicit WatchedClient(platform::WebViewClient& client) : client_(client) {}

    void onViewCreated() override { client_.onViewCreated(); }
    void onWebMessage(std::string_view source, std::string_view text) override {
        // The browser orders the members as it likes.
        const std::size_t at = text.find(kValueKey);
        if (text.find(kFrameMessage) == std::string_view::npos || at == std::string_view::npos)
            return client_.onWebMessage(source, text);
        double time = 0.0;
        const std::string_view value = text.substr(at + kValueKey.size());
        if (std::from_chars(value.data(), value.data() + value.size(), time).ec == std::errc{}) firstFrame = time;
    }
    platform::WebResource onResourceRequested(std::string_view uri) override {
        return client_.onResourceRequested(uri);
    }
    void onProcessFailed(platform::ViewFailure failure) override { client_.onProcessFailed(failure); }
    bool allowsNavigation(std::string_view uri) const override { return client_.allowsNavigation(uri); }
    bool keepsFocus() const override { return client_.keepsFocus(); }

private:
    platform::WebViewClient& client_;
};

// The editor's own view, with the frame watch among its document scripts and a fresh profile.
class WatchedView final : public platform::WebView {
public:
    WatchedView(platform::Desktop& desktop, platform::NativeWindow parent, platform::WebViewClient& client)
        : client_(client), view_(desktop.createView(parent, client_)) {}

    ~WatchedView() override {
        view_.reset();
        std::error_code ignored;
        if (!profile_.empty()) std::filesystem::remove_all(profile_, ignored);
    }

    void open(const platform::WebViewSettings& settings) override {
        std::string folder = platform::joinPath(std::filesystem::temp_directory_path().string(), "virela-view-XXXXXX");
        profile_ = mkdtemp(folder.data()) != nullptr ? folder : std::string{};
        view_->open({profile_, settings.documentScript + background->script + kFrameWatch});
    }
    std::string_view pageOrigin() const override { return view_->pageOrigin(); }
    void setSize(platform::PixelSize size) override { view_->setSize(size); }
    void navigate(std::string_view uri) override { view_->navigate(uri); }
    bool runScript(std::string_view script, std::function<void()> onDone) override {
        return view_->runScript(script, std::move(onDone));
    }
    void showNotice(std::string_view text) override { view_->showNotice(text); }
    void focusParent() override { view_->focusParent(); }
    void postKeyToParent(int virtualKey, bool down) override { view_->postKeyToParent(virtualKey, down); }
    bool isAltHeld() const override { return view_->isAltHeld(); }
    void chooseFile(const platform::FileDialog& dialog, std::function<void(const std::string&)> onChosen) override {
        view_->chooseFile(dialog, std::move(onChosen));
    }
    void openFolder(const std::string& path) override { view_->openFolder(path); }

private:
    WatchedClient client_;
    std::unique_ptr<platform::WebView> view_;
    std::string profile_;
};

class WatchedDesktop final : public platform::Desktop {
public:
    std::optional<platform::PixelSize> workAreaSize() const override { return desktop_.workAreaSize(); }
    double systemDpiScale() const override { return desktop_.systemDpiScale(); }
    double seconds() const override { return desktop_.seconds(); }
    std::unique_ptr<platform::Timer> startTimer(platform::NativeWindow window, std::chrono::milliseconds period,
                                                std::function<void()> onTimer) override {
        return desktop_.startTimer(window, period, std::move(onTimer));
    }
    std::unique_ptr<platform::WebView> createView(platform::NativeWindow parent,
                                                  platform::WebViewClient& client) override {
        return std::make_unique<WatchedView>(desktop_, parent, client);
    }
    std::optional<std::chrono::milliseconds> pollPeriod() const override { return desktop_.pollPeriod(); }
    void poll() override { desktop_.poll(); }

private:
    platform::X11Desktop desktop_{platform::joinPath(platform::moduleFolder(), "virela-view")};
};

// Plays a note all the while on an audio thread of its own, as a host does.
class PlayingInstance {
public:
    PlayingInstance() {
        plugin.activate(48000, kFrames);
        plugin.input().push(hosting::noteOnEvent(60, 0.8));
        audio_ = std::jthread([this](const std::stop_token& stop) {
            std::array<float, kFrames> left;
            std::array<float, kFrames> right;
            for (; !stop.stop_requested(); std::this_thread::sleep_for(10ms)) plugin.process(left, right);
        });
    }

    hosting::HostedPlugin plugin{kPluginEntry};

private:
    std::jthread audio_;
};

std::optional<double> measureRound(PlayingInstance& instance) {
    firstFrame.reset();
    hosting::EditorWindow window(instance.plugin);
    for (const auto end = std::chrono::steady_clock::now() + kRoundLimit;
         !firstFrame && std::chrono::steady_clock::now() < end;) {
        window.handleEvents();
        instance.plugin.idle();
        std::this_thread::sleep_for(2ms);
    }
    return firstFrame;
}

}  // namespace

// Takes the place of the system's own, which the plug-in asks for its editors.
std::unique_ptr<platform::Desktop> platform::createDesktop() { return std::make_unique<WatchedDesktop>(); }

}  // namespace virela

int main(int argc, char** argv) {
    using namespace virela;
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 8;
    if (!hosting::EditorWindow::hasDisplay()) {
        std::fputs("virela-view-start needs an X display.\n", stderr);
        return 2;
    }
    PlayingInstance instance;
    std::array<std::vector<double>, kBackgrounds.size()> times;
    for (int round = 0; round < rounds; ++round)
        for (std::size_t index = 0; index < kBackgrounds.size(); ++index) {
            background = &kBackgrounds[index];
            if (const auto time = measureRound(instance)) times[index].push_back(*time);
            // The last round's browser leaves before the next one starts.
            std::this_thread::sleep_for(500ms);
        }
    for (std::size_t index = 0; index < kBackgrounds.size(); ++index) {
        std::vector<double>& measured = times[index];
        if (measured.empty()) {
            std::fprintf(stderr, "The Linux view showed no complete frame with the %s.\n", kBackgrounds[index].name);
            return 1;
        }
        std::ranges::sort(measured);
        std::printf(
            "first complete frame (Linux view, %s): median %.0f ms, fastest %.0f ms, slowest %.0f ms over %zu "
            "windows\n",
            kBackgrounds[index].name, measured[measured.size() / 2], measured.front(), measured.back(),
            measured.size());
    }
}
