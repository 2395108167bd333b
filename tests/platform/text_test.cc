#include "platform/text.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

// The one UTF-16 decoder, through each of its forms: units of the machine's order (the ODBC
// driver's), and bytes of either order (a settings file's).
TEST(Utf16Test, DecodesPairsAndReplacesLoneSurrogates) {
  const struct {
    const char* what;
    std::u16string units;
    std::string text;
  } cases[] = {
      {"empty", u"", ""},
      {"ASCII and Hangul", u"A\uAC01", "A\xea\xb0\x81"},
      {"two-byte form", u"\u00e9", "\xc3\xa9"},
      {"surrogate pair", u"\U0001F600", "\xf0\x9f\x98\x80"},
      {"high surrogate last", {u'a', char16_t{0xD83D}}, "a\xef\xbf\xbd"},
      {"high surrogate before a letter",
       {char16_t{0xD83D}, u'b'},
       "\xef\xbf\xbd"
       "b"},
      {"two high surrogates, then a low",
       {char16_t{0xD83D}, char16_t{0xD83D}, char16_t{0xDE00}},
       "\xef\xbf\xbd\xf0\x9f\x98\x80"},
      {"low surrogate alone",
       {char16_t{0xDE00}, u'c'},
       "\xef\xbf\xbd"
       "c"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf16UnitsToUtf8(c.units.data(), c.units.size()), c.text) << c.what;
    std::string little, big;
    for (char16_t unit : c.units) {
      little += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
      big += {static_cast<char>(unit >> 8), static_cast<char>(unit & 0xFF)};
    }
    EXPECT_EQ(Utf16ToUtf8(little, /*big_endian=*/false), c.text) << c.what;
    EXPECT_EQ(Utf16ToUtf8(big, /*big_endian=*/true), c.text) << c.what;
    EXPECT_EQ(Utf16ToUtf8(little + "x", false), c.text + "\xef\xbf\xbd") << c.what << ", odd byte";
    if (IsValidUtf8(c.text) && c.text.find("\xef\xbf\xbd") == std::string::npos) {
      EXPECT_EQ(Utf8ToUtf16(c.text, false), little) << c.what << ", encoded";
    }
  }
}

// The one UTF-16 encoder: well-formed text in units, and each byte that starts no well-formed
// sequence as U+FFFD (the ODBC driver gets those), which the settings writer refuses outright.
TEST(Utf16Test, EncodesAndReplacesMalformedBytes) {
  const struct {
    const char* what;
    std::string text;
    std::u16string units;
    bool whole;
  } cases[] = {
      {"ASCII, Hangul, two-byte, pair", "A\xea\xb0\x81\xc3\xa9\xf0\x9f\x98\x80",
       u"A\uAC01\u00e9\U0001F600", true},
      {"highest", "\xf4\x8f\xbf\xbf", u"\U0010FFFF", true},
      {"overlong",
       "\xc0\x80"
       "a",
       u"\uFFFD\uFFFDa", false},
      {"overlong three bytes", "\xe0\x80\xaf", u"\uFFFD\uFFFD\uFFFD", false},
      {"surrogate", "\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD", false},
      {"above U+10FFFF", "\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},
      {"cut short", "\xea\xb0", u"\uFFFD\uFFFD", false},
      {"lone continuation",
       "\x80"
       "b",
       u"\uFFFDb", false},
  };
  for (const auto& c : cases) {
    std::u16string units;
    EXPECT_EQ(PutUtf8AsUtf16(c.text, [&units](char16_t unit) { units += unit; }), c.whole)
        << c.what;
    EXPECT_EQ(units, c.units) << c.what;
    EXPECT_EQ(Utf8ToUtf16(c.text, false).has_value(), c.whole) << c.what;
  }
}

}  // namespace
}  // namespace platform
