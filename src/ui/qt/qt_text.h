#pragma once

#include <QFont>
#include <QString>
#include <string>

namespace ui {

// The program's UTF-8 text as Qt shows it: CR LF (and a lone CR) become line breaks.
QString ToQt(const std::string& text);

// 굴림체, the font of the suite's Windows screens, or the nearest Korean font installed here.
QFont KoreanFont(int point_size, bool fixed_pitch = false);

}  // namespace ui
