/*
 * Checks that Jet4TextToUtf8 turns stored Jet text bytes into UTF-8. The cases cover plain
 * two-byte units with the low byte first, and the packed form that opens with a two-byte marker.
 * They also cover runs switched between packed and two-byte units by a zero byte, surrogate pairs,
 * unpaired halves, and a dropped odd last byte.
 */
#include "db/jet4_text.h"

#include <gtest/gtest.h>

#include <string>

namespace db {
namespace {

std::string Decode(const std::string& stored) {
  // Starts non-empty so that the empty case shows the output is replaced rather than appended to.
  std::string out = "left over";
  // The size is passed explicitly because the stored forms hold zero bytes.
  Jet4TextToUtf8(reinterpret_cast<const unsigned char*>(stored.data()), stored.size(), &out);
  return out;
}

TEST(Jet4TextTest, DecodesStoredForms) {
  const struct {
    const char* what;
    // Cases with zero bytes are built as std::string(pointer, length), since a plain literal would
    // end at the first zero.
    std::string stored;
    std::string text;
  } cases[] = {
      {"empty", "", ""},
      {"UCS-2", std::string("A\0\x01\xac", 4), "A\xea\xb0\x81"},  // A, U+AC01 (각)
      {"compressed ASCII",
       "\xff\xfe"
       "abc",
       "abc"},
      {"compressed Latin-1",
       "\xff\xfe"
       "a\xe9",
       "a\xc3\xa9"},
      {"compressed, switched to UCS-2 and back",
       std::string("\xff\xfe"
                   "a\0\x01\xac\0b",
                   8),
       "a\xea\xb0\x81"
       "b"},
      {"surrogate pair", std::string("\x3d\xd8\x00\xde", 4), "\xf0\x9f\x98\x80"},  // U+1F600
      {"high surrogate last", std::string("a\0\x3d\xd8", 4), "a\xef\xbf\xbd"},
      {"high surrogate before a letter",
       std::string("\x3d\xd8"
                   "b\0",
                   4),
       "\xef\xbf\xbd"
       "b"},
      {"high surrogate before a packed letter", std::string("\xff\xfe\0\x3d\xd8\0b", 7),
       "\xef\xbf\xbd"
       "b"},
      {"low surrogate alone", std::string("\x00\xde", 2), "\xef\xbf\xbd"},
      // Two switches with nothing between them part the halves: runs apart make no pair.
      {"pair halves in two runs", std::string("\xff\xfe\0\x3d\xd8\0\0\x01\xde", 9),
       "\xef\xbf\xbd\xef\xbf\xbd"},
      {"odd last byte, compressed and switched", std::string("\xff\xfe\0A\0B", 6), "A"},
      {"odd last byte", std::string("A\0B", 3), "A"},
  };
  // The case name labels any mismatch.
  for (const auto& c : cases) EXPECT_EQ(Decode(c.stored), c.text) << c.what;
}

}  // namespace
}  // namespace db
