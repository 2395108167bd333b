#pragma once

#include <QMessageBox>
#include <memory>
#include <string>

#include "ui/ui.h"

namespace ui {

// Builds (does not show) the message box: icon, OK or Yes/No buttons with Korean captions, and
// the title, where an empty title shows `program_name` as Windows shows the application's title.
// With a `parent` the box is its dialog: centred over it and kept above it by the window manager.
std::unique_ptr<QMessageBox> MakeMessageBox(const std::string& text, Buttons buttons, Icon icon,
                                            const std::string& title,
                                            const std::string& program_name,
                                            QWidget* parent = nullptr);

}  // namespace ui
