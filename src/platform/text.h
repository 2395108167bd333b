#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Byte-safe text helpers shared by the platform layer.

// True when `bytes` is well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
bool IsValidUtf8(const std::string& bytes);

// CP949 (Korean Windows code page) to UTF-8. Bytes that are not valid CP949 become U+FFFD, so any
// input converts.
std::string Cp949ToUtf8(const std::string& bytes);

// UTF-8 to CP949; nothing when a character has no CP949 form or the input is not valid UTF-8.
std::optional<std::string> Utf8ToCp949(const std::string& text);

// UTF-16 (little- or big-endian, no byte-order mark) to UTF-8. An unpaired surrogate or a final
// odd byte becomes U+FFFD, so any input converts.
std::string Utf16ToUtf8(const std::string& bytes, bool big_endian);

// UTF-8 to UTF-16 (no byte-order mark); nothing when the input is not valid UTF-8.
std::optional<std::string> Utf8ToUtf16(const std::string& text, bool big_endian);

// Lower case of ASCII letters only; every other byte (Hangul included) is kept.
std::string AsciiLower(const std::string& text);

// Every byte as two lower-case hex digits.
std::string HexDigits(const std::string& bytes);

// The first `count` characters of UTF-8 text (a malformed byte counts as one character).
std::string Utf8Prefix(const std::string& text, std::size_t count);

// Writes the UTF-8 form of the code point `c` (the caller has replaced surrogates) at `out`, which
// has room for four bytes; the position after it. Inline: text decoders call it per character.
inline char* PutUtf8(char32_t c, char* out) {
  if (c < 0x80) {
    *out++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *out++ = static_cast<char>(0xC0 | c >> 6);
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out++ = static_cast<char>(0xE0 | c >> 12);
    *out++ = static_cast<char>(0x80 | (c >> 6 & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | c >> 18);
    *out++ = static_cast<char>(0x80 | (c >> 12 & 0x3F));
    *out++ = static_cast<char>(0x80 | (c >> 6 & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// Appends the UTF-8 form of the code point `c` (the caller has replaced surrogates).
void AppendUtf8(char32_t c, std::string* out);

// UTF-8 to UTF-16: the one encoder, for settings files and the ODBC driver alike. Hands each code
// unit of `text` to `put(char16_t)`; a byte that starts no well-formed sequence becomes U+FFFD.
// Returns false when there was such a byte.
template <typename PutUnit>
[[gnu::always_inline]] inline bool PutUtf8AsUtf16(const std::string& text, PutUnit put) {
  bool whole = true;
  const char* const bytes = text.data();
  const std::size_t size = text.size();
  auto at = [bytes](std::size_t k) -> char32_t { return static_cast<unsigned char>(bytes[k]); };
  auto follows = [&at](std::size_t k) { return (at(k) & 0xC0) == 0x80; };
  for (std::size_t i = 0; i < size;) {
    char32_t c = at(i);
    if (c < 0x80) {
      put(static_cast<char16_t>(c));
      ++i;
      continue;
    }
    // Decoded by the lead byte's length, then refused where overlong, a surrogate or above
    // U+10FFFF.
    std::size_t n = 0;
    if (c >= 0xC2 && c <= 0xDF && i + 1 < size && follows(i + 1)) {
      c = (c & 0x1F) << 6 | (at(i + 1) & 0x3F);
      n = 2;
    } else if (c >= 0xE0 && c <= 0xEF && i + 2 < size && follows(i + 1) && follows(i + 2)) {
      c = (c & 0x0F) << 12 | (at(i + 1) & 0x3F) << 6 | (at(i + 2) & 0x3F);
      n = c >= 0x800 && (c < 0xD800 || c > 0xDFFF) ? 3 : 0;
    } else if (c >= 0xF0 && c <= 0xF4 && i + 3 < size && follows(i + 1) && follows(i + 2) &&
               follows(i + 3)) {
      c = (c & 0x07) << 18 | (at(i + 1) & 0x3F) << 12 | (at(i + 2) & 0x3F) << 6 |
          (at(i + 3) & 0x3F);
      n = c >= 0x10000 && c <= 0x10FFFF ? 4 : 0;
    }
    if (n == 0) {
      put(char16_t{0xFFFD});
      whole = false;
      ++i;
    } else if (c >= 0x10000) {
      put(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      put(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
      i += n;
    } else {
      put(static_cast<char16_t>(c));
      i += n;
    }
  }
  return whole;
}

// UTF-16 to UTF-8: the one decoder of UTF-16 text, whether it comes from a settings file, the
// ODBC driver or an Access file. `unit(i)` gives the i-th of `count` code units; the UTF-8 is
// written at `out`, which has room for three bytes a unit, and the position after it returned. A
// surrogate pair makes one character; a surrogate without its other half becomes U+FFFD.
//
// Inline, a template over how the units are read: the server's every text passes through here.
template <typename UnitAt>
[[gnu::always_inline]] inline char* PutUtf16AsUtf8(UnitAt unit, std::size_t count, char* out) {
  for (std::size_t i = 0; i < count; ++i) {
    char32_t c = unit(i);
    if (c < 0x80) {
      *out++ = static_cast<char>(c);
      continue;
    }
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < count && unit(i + 1) >= 0xDC00 &&
        unit(i + 1) < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (unit(++i) - 0xDC00);
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    out = PutUtf8(c, out);
  }
  return out;
}

// `count` UTF-16 code units (of any unsigned 16-bit type, in the machine's byte order) as UTF-8.
template <typename Unit>
std::string Utf16UnitsToUtf8(const Unit* units, std::size_t count) {
  std::string text(count * 3, '\0');
  char* end =
      PutUtf16AsUtf8([units](std::size_t i) -> char32_t { return units[i]; }, count, text.data());
  text.resize(static_cast<std::size_t>(end - text.data()));
  return text;
}

// The characters of UTF-8 text, one string each (a malformed byte counts as one character).
std::vector<std::string> Utf8Characters(const std::string& text);

}  // namespace platform
