#pragma once

namespace virela::platform {

// The X key symbol of a Windows virtual-key code, or 0 for a key that has none.
unsigned keySymbolOf(int virtualKey);

}  // namespace virela::platform
