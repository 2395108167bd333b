/*
 * Qt versions of the utility object's window and control operations. They cover translucency, a
 * rounded window mask, text colours that follow each text or combo box's read-only state, the
 * percentage bar, showing or enabling one member of a group, and a control's focus colours and
 * input hints. Colours are set by copying a widget's palette, changing one role and putting it
 * back. Each entry returns quietly on a null widget.
 */
#include "ui/qt/kvo_controls.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QRegion>
#include <QTextEdit>
#include <cmath>
#include <optional>

#include "ui/qt/percentage_box.h"

namespace ui {

namespace {

constexpr double kOpacity = 180.0 / 255.0;
constexpr double kTwipsPerInch = 1440.0;

// Only this widget's palette changes, and its other roles keep their values.
void SetColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(role, colour);
  widget->setPalette(palette);
}

// Whether a text box or combo box is locked; nothing for other widgets.
std::optional<bool> LockedState(QWidget* widget) {
  if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    return combo->property("Locked").toBool() ||
           (combo->isEditable() && combo->lineEdit() != nullptr && combo->lineEdit()->isReadOnly());
  }
  if (auto* line = qobject_cast<QLineEdit*>(widget)) {
    // A combo box's own editor is left out here; it is judged, and recoloured, through its combo
    // box.
    if (qobject_cast<QComboBox*>(widget->parentWidget()) != nullptr) return std::nullopt;
    return line->isReadOnly();
  }
  if (auto* text = qobject_cast<QTextEdit*>(widget)) return text->isReadOnly();
  if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) return plain->isReadOnly();
  return std::nullopt;
}

void SetForeColour(QWidget* widget, const QColor& colour) {
  SetColour(widget, QPalette::Text, colour);
  if (qobject_cast<QComboBox*>(widget) != nullptr) SetColour(widget, QPalette::ButtonText, colour);
}

void SelectAll(QWidget* control) {
  if (auto* line = qobject_cast<QLineEdit*>(control)) line->selectAll();
  if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->lineEdit()) {
    combo->lineEdit()->selectAll();
  }
  if (auto* text = qobject_cast<QTextEdit*>(control)) text->selectAll();
  if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) plain->selectAll();
}

}  // namespace

void WD투명하게(QWidget* window) {
  if (window != nullptr) window->setWindowOpacity(kOpacity);
}

void WD모서리둥글게(QWidget* window, int width_twips, int height_twips, int corner_pixels) {
  if (window == nullptr) return;
  // Twips per pixel: at 96 dpi that is 1440 / 96 = 15, so 4800 twips become 320 pixels.
  const double across = kTwipsPerInch / window->logicalDpiX();
  const double down = kTwipsPerInch / window->logicalDpiY();
  const double width = std::round(width_twips / across);
  const double height = std::round(height_twips / down);
  QPainterPath outline;
  // addRoundedRect takes radii, so a corner ellipse of 20 pixels gives a radius of 10.
  outline.addRoundedRect(QRectF(0, 0, width, height), corner_pixels / 2.0, corner_pixels / 2.0);
  // The mask keeps only the pixels inside the rounded outline, taken as an integer polygon.
  window->setMask(QRegion(outline.toFillPolygon().toPolygon()));
}

void CtLockColorChange(QWidget* form) {
  if (form == nullptr) return;
  for (QWidget* widget : form->findChildren<QWidget*>()) {
    const std::optional<bool> locked = LockedState(widget);
    if (!locked) continue;
    if (*locked) {
      SetForeColour(widget, LockedTextColour());
    } else if (widget->palette().color(QPalette::Text) == LockedTextColour()) {
      SetForeColour(widget, Qt::black);
    }
  }
}

void CtPicProgress(PercentageBox* picture, double percent, const std::string& free_text) {
  if (picture != nullptr) picture->DrawCentred(percent, free_text);
}

void Ct해당컨트롤만활성화(const std::vector<QWidget*>& group, int index, int mode) {
  for (QWidget* member : group) {
    if (member == nullptr) continue;
    if (mode == 1) {
      member->setVisible(false);
    } else {
      member->setEnabled(false);
    }
  }
  // The loop has already run for every member, so with an index outside the group the whole group
  // stays hidden or disabled.
  if (index < 0 || index >= static_cast<int>(group.size()) || group[index] == nullptr) return;
  // Mode 2, for instance, disables every member in the loop and then makes only the chosen one
  // visible.
  if (mode != 0) {
    group[index]->setVisible(true);
  } else {
    group[index]->setEnabled(true);
  }
}

void CtFocusOn(QWidget* control, bool receives_focus, int mode) {
  if (control == nullptr) return;
  if (!receives_focus) {
    // The application palette for this widget's class supplies the colours the control returns to.
    const QPalette system = QApplication::palette(control);
    SetColour(control, QPalette::Base, system.color(QPalette::Base));
    SetColour(control, QPalette::Text, system.color(QPalette::Text));
    return;
  }
  SelectAll(control);
  SetColour(control, QPalette::Base, FocusBackColour());
  SetColour(control, QPalette::Text, FocusTextColour());
  // Both Latin hints are cleared first, so a Latin request from an earlier call does not stay when
  // mode is not 1.
  Qt::InputMethodHints hints =
      control->inputMethodHints() & ~(Qt::ImhLatinOnly | Qt::ImhPreferLatin);
  if (mode == 1) hints |= Qt::ImhLatinOnly;
  control->setInputMethodHints(hints);
  // Input method use is switched on for the control in every mode.
  control->setAttribute(Qt::WA_InputMethodEnabled, true);
}

}  // namespace ui
