#pragma once

#include <QMessageBox>
#include <memory>
#include <string>

#include "ui/ui.h"

namespace ui {

// `text` with each word that holds a path (a "\\" or a "/") kept whole by the box's line breaking:
// a word joiner (U+2060, invisible) between its characters.
QString WithUnbrokenPaths(const QString& text);

// Builds (does not show) the message box: icon, OK or Yes/No buttons with Korean captions, and
// the title, where an empty title shows `program_name` as Windows shows the application's title.
// With a `parent` the box is its dialog: centred over it and kept above it by the window manager.
// Paths in the text are never broken across lines.
std::unique_ptr<QMessageBox> MakeMessageBox(const std::string& text, Buttons buttons, Icon icon,
                                            const std::string& title,
                                            const std::string& program_name,
                                            QWidget* parent = nullptr);

}  // namespace ui
