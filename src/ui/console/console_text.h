#pragma once

#include <string>

namespace ui {

// The program's text for a terminal: CR LF (and a lone CR) become "\n". Every other control
// character (C0 but tab, DEL, C1) and every byte that is not UTF-8 is shown as a visible escape
// ("\x1b", "\u009b"): text from data, such as a drug name, cannot move the cursor, clear the
// screen or retitle the terminal.
std::string ToTerminalLines(const std::string& text);

// `text` cut to at most `columns` terminal columns (Hangul and other wide characters take two),
// never inside a UTF-8 sequence; line breaks become blanks, control characters visible escapes.
// `width_used`, when given, receives the columns the result takes.
std::string FitToColumns(const std::string& text, int columns, int* width_used = nullptr);

// `text` as FitToColumns shows it, but cut at its start: the end that fits in `columns`, after
// "…" when anything was cut.
std::string FitEndToColumns(const std::string& text, int columns);

// The columns `text` takes on a terminal, as FitToColumns shows it.
int TextColumns(const std::string& text);

// Writes `text` to stderr as it stands.
void WriteError(const std::string& text);

}  // namespace ui
