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

}  // namespace
}  // namespace platform
