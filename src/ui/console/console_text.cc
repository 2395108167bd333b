#include "ui/console/console_text.h"

#include <cstdio>
#include <limits>

namespace ui {
namespace {

// Length of the UTF-8 sequence that starts with `lead` (1 for stray bytes).
size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

char32_t Decode(const std::string& s, size_t at, size_t length) {
  if (length == 1) return static_cast<unsigned char>(s[at]);
  char32_t c = static_cast<unsigned char>(s[at]) & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) c = (c << 6) | (static_cast<unsigned char>(s[at + i]) & 0x3F);
  return c;
}

// Wide characters, and the symbols of East Asian ambiguous width that the program prints ("…",
// "☞"): a Korean terminal draws those two columns wide, and a line counted one column short of
// what the terminal draws wraps and breaks the redraw. Counted wide, they cost at most a column.
bool IsWide(char32_t c) {
  return c == 0x2026 || (c >= 0x2460 && c <= 0x27BF) || (c >= 0x1100 && c <= 0x115F) ||
         (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6);
}

// A well-formed sequence of `length` bytes at `at`: continuation bytes and no overlong form.
bool WellFormed(const std::string& s, size_t at, size_t length) {
  if (at + length > s.size() || (length == 1 && static_cast<unsigned char>(s[at]) >= 0x80)) {
    return false;
  }
  for (size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(s[at + i]) & 0xC0) != 0x80) return false;
  }
  const char32_t c = Decode(s, at, length);
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  return c >= kLeast[length] && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// Characters a terminal acts on: C0 (tab and the line ends aside), DEL and C1.
bool IsControl(char32_t c) {
  return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || (c >= 0x7F && c <= 0x9F);
}

std::string Escape(const char* form, unsigned value) {
  char text[12];
  std::snprintf(text, sizeof text, form, value);
  return text;
}

// The next character of `text` at `*at` as the terminal should get it, moving `*at` past it.
std::string VisibleCharacter(const std::string& text, size_t* at) {
  size_t length = SequenceLength(static_cast<unsigned char>(text[*at]));
  if (!WellFormed(text, *at, length)) {
    return Escape("\\x%02x", static_cast<unsigned char>(text[(*at)++]));
  }
  const char32_t c = Decode(text, *at, length);
  std::string out =
      IsControl(c) ? Escape(c < 0x80 ? "\\x%02x" : "\\u%04x", c) : text.substr(*at, length);
  *at += length;
  return out;
}

}  // namespace

std::string ToTerminalLines(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '\r') {
      out.push_back('\n');
      i += i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
    } else if (text[i] == '\n') {
      out.push_back(text[i++]);
    } else {
      out += VisibleCharacter(text, &i);
    }
  }
  return out;
}

std::string FitToColumns(const std::string& text, int columns, int* width_used) {
  std::string out;
  int used = 0;
  for (size_t i = 0; i < text.size();) {
    size_t length = SequenceLength(static_cast<unsigned char>(text[i]));
    const bool well_formed = WellFormed(text, i, length);
    const char32_t c = well_formed ? Decode(text, i, length) : 0;
    size_t next = i + 1;
    std::string shown = " ";  // a line break
    int width = 1;
    if (c != '\r' && c != '\n') {
      next = i;
      shown = VisibleCharacter(text, &next);
      // An escape takes a column per character; a character shown as itself, one or two.
      const bool escaped = !well_formed || IsControl(c);
      width = escaped ? static_cast<int>(shown.size()) : IsWide(c) ? 2 : 1;
    }
    if (used + width > columns) break;
    out += shown;
    used += width;
    i = next;
  }
  if (width_used != nullptr) *width_used = used;
  return out;
}

std::string FitEndToColumns(const std::string& text, int columns) {
  std::string shown = FitToColumns(text, std::numeric_limits<int>::max());
  if (TextColumns(shown) <= columns) return shown;
  const std::string mark = "…";
  const int room = columns - TextColumns(mark);
  if (room < 0) return std::string();
  size_t from = 0;
  while (from < shown.size() && TextColumns(shown.substr(from)) > room) {
    from += SequenceLength(static_cast<unsigned char>(shown[from]));
  }
  return mark + shown.substr(from);
}

int TextColumns(const std::string& text) {
  int used = 0;
  FitToColumns(text, std::numeric_limits<int>::max(), &used);
  return used;
}

void WriteError(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace ui
