#pragma once

#include <string>

namespace ui {

// The program's text for a terminal: CR LF (and a lone CR) become "\n".
std::string ToTerminalLines(const std::string& text);

// `text` cut to at most `columns` terminal columns (Hangul and other wide characters take two),
// never inside a UTF-8 sequence; line breaks become blanks.
std::string FitToColumns(const std::string& text, int columns);

// Writes `text` to stderr as it stands.
void WriteError(const std::string& text);

}  // namespace ui
