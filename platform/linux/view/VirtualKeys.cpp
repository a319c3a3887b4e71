/*
 * Translates Windows key codes to X key symbols through a table of runs, in which neighbouring
 * keys that are numbered alike share one entry.
 */
#include "platform/linux/view/VirtualKeys.h"

#include <X11/keysym.h>

namespace virela::platform {
namespace {

// A run of `count` keys that lie side by side in both numberings.
struct KeyRun {
    int virtualKey;
    unsigned symbol;
    int count = 1;
};

// The runs do not overlap, so their order does not matter. Letters give the lower-case symbols.
constexpr KeyRun kKeyRuns[] = {
    {0x08, XK_BackSpace},  {0x09, XK_Tab},       {0x0D, XK_Return},
    {0x10, XK_Shift_L},    {0x11, XK_Control_L}, {0x12, XK_Alt_L},
    {0x13, XK_Pause},      {0x14, XK_Caps_Lock}, {0x1B, XK_Escape},
    {0x20, XK_space},      {0x21, XK_Prior, 3},  {0x24, XK_Home, 5},
    {0x2D, XK_Insert},     {0x2E, XK_Delete},    {0x30, XK_0, 10},
    {0x41, XK_a, 26},      {0x60, XK_KP_0, 10},  {0x6A, XK_KP_Multiply, 6},
    {0x70, XK_F1, 24},     {0xBA, XK_semicolon}, {0xBB, XK_equal},
    {0xBC, XK_comma, 4},   {0xC0, XK_grave},     {0xDB, XK_bracketleft, 3},
    {0xDE, XK_apostrophe},
};

}  // namespace

unsigned keySymbolOf(int virtualKey) {
    for (const KeyRun& run : kKeyRuns) {
        // For 0x43 the run at 0x41 gives offset 2, and so XK_a + 2, which is XK_c. For 0x3F the
        // digits' offset is 15, beyond their 10 keys, and no other run fits, so the result is 0.
        const int offset = virtualKey - run.virtualKey;
        if (offset >= 0 && offset < run.count) return run.symbol + static_cast<unsigned>(offset);
    }
    return 0;
}

}  // namespace virela::platform
