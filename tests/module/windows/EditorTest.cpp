#include <windows.h>

#include "platform/windows/WideText.h"
#include "tests/support/Rig.h"

namespace virela::test {
namespace {

// The built module's editor in a window of the test's own, on a thread that nothing has made a COM apartment.
TEST(WindowsEditor, SaysWhyItShowsNoPage) {
    Rig rig;
    const platform::PixelSize size = rig.createEditor();
    const HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, static_cast<int>(size.width),
                                        static_cast<int>(size.height), nullptr, nullptr, nullptr, nullptr);
    rig.showEditor(reinterpret_cast<platform::NativeWindow>(window));

    const HWND notice = GetWindow(window, GW_CHILD);
    wchar_t text[1024]{};
    GetWindowTextW(notice, text, std::size(text));
#ifdef VIRELA_WEBVIEW2_SDK
    // Wine has no WebView2 runtime.
    EXPECT_NE(platform::toUtf8(text).find("WebView2 Runtime"), std::string::npos) << platform::toUtf8(text);
#else
    EXPECT_EQ(platform::toUtf8(text),
              "This build of Virela was made without its editor, but the sound works as usual.");
#endif

    rig.destroyEditor();
    EXPECT_FALSE(IsWindow(notice));
    DestroyWindow(window);
}

}  // namespace
}  // namespace virela::test
