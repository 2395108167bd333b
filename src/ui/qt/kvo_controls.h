#pragma once

#include <QColor>
#include <QWidget>
#include <string>
#include <vector>

namespace ui {

class PercentageBox;

// The window and control operations of the suite's utility object, on Qt widgets. Like the rest of
// that object they never fail towards the caller: a missing widget or member is skipped.

// The colours the operations use (the suite's values, given there in blue-green-red order).
inline QColor LockedTextColour() { return {0x00, 0x00, 0xC0}; }  // &HC00000
inline QColor FocusBackColour() { return {0x00, 0x00, 0x80}; }   // &H800000
inline QColor FocusTextColour() { return {0xFF, 0xFF, 0xC0}; }   // &HC0FFFF

// Makes the window translucent: opacity 180 of 255.
void WD투명하게(QWidget* window);

// Gives the window rounded corners: a mask from (0, 0) to the size given in twips (converted with
// the screen's resolution and rounded to whole pixels), with corner ellipses of `corner_pixels`.
void WD모서리둥글게(QWidget* window, int width_twips, int height_twips, int corner_pixels);

// For every text box and combo box on the form: a locked one (read-only; a combo box by its
// editor or by the property "Locked") gets the locked text colour; an unlocked one that still has
// that colour goes back to black. Other colours set by hand stay.
void CtLockColorChange(QWidget* form);

// The percentage bar: `free_text` centred, bar from 0 to `percent` (0..100) inverting what lies
// beneath. The same painter as the update window's progress bar.
void CtPicProgress(PercentageBox* picture, double percent, const std::string& free_text);

// Hides (mode 1) or disables (any other mode) every member of the group, then shows (mode not 0)
// or enables (mode 0) the member at `index`. Null members and an index outside the group are
// skipped.
void Ct해당컨트롤만활성화(const std::vector<QWidget*>& group, int index, int mode);

// `receives_focus`: selects the control's whole text, paints it in the focus colours and asks the
// input method for Latin input (mode 1) or native, Hangul, input (any other mode).
// Otherwise the control gets back the system's window and window-text colours.
void CtFocusOn(QWidget* control, bool receives_focus = false, int mode = 0);

}  // namespace ui
