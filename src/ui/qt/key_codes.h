#pragma once

namespace ui {

// The Windows virtual-key code of a Qt key (Esc 27, Enter 13, letters 'A'..'Z', F1 112, ...);
// 0 for a key Windows has no code for.
int WindowsKeyCode(int qt_key);

}  // namespace ui
