/*
 * Returns the built-in icon, or a null icon when it cannot render.
 */
#include "ui/qt/program_icon.h"

namespace ui {

QIcon ProgramIcon() {
  QIcon icon(QStringLiteral(":/icons/tarnexa-price-update.svg"));
  return icon.pixmap(32).isNull() ? QIcon() : icon;
}

}  // namespace ui
