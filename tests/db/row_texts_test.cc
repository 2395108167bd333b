/*
 * Checks SplitRowText, which splits a parenthesized, comma-separated row text into one Value per
 * given field kind and returns false for a malformed or mistyped row.
 */
#include "db/row_texts.h"

#include <gtest/gtest.h>

namespace db {
namespace {

using K = FieldKind;

TEST(SplitRowTextTest, FieldsComeBackAsWritten) {
  struct Case {
    std::string text;
    std::vector<FieldKind> kinds;
    std::vector<Value> values;
  };
  // The cases expect an unquoted empty field to be null and a quoted one to be empty text, a
  // doubled quote or backslash inside quotes to stand for one, and quotes to open and close
  // mid-field, as in ab"c,d"e giving abc,de.
  const Case cases[] = {
      {"(1,,\"a \"\"b\"\" \\\\ c\",2.5)",
       {K::kInteger, K::kText, K::kText, K::kReal},
       {1, Value(), "a \"b\" \\ c", 2.5}},
      {"(\"\",abc,\"한빛제약(주), 서울\")",
       {K::kText, K::kText, K::kText},
       {"", "abc", "한빛제약(주), 서울"}},
      {"(,)", {K::kReal, K::kText}, {Value(), Value()}},
      {"(-9223372036854775808,17011.5000,1e-05)",
       {K::kInteger, K::kReal, K::kReal},
       {INT64_MIN, 17011.5, 1e-05}},
      {"(\" lead\",ab\"c,d\"e)", {K::kText, K::kText}, {" lead", "abc,de"}},
  };
  for (const Case& c : cases) {
    std::vector<Value> values;
    ASSERT_TRUE(SplitRowText(c.text, c.kinds, &values)) << c.text;
    EXPECT_EQ(values, c.values) << c.text;
  }
}

TEST(SplitRowTextTest, RefusesWhatIsNotSuchARow) {
  // Each row is wrong in just one way, noted beside it; an empty quoted field, which is text
  // elsewhere, is refused for a real.
  const std::vector<std::pair<std::string, std::vector<FieldKind>>> cases = {
      {"1,2", {K::kInteger, K::kInteger}},       // no parentheses
      {"(1,2", {K::kInteger, K::kInteger}},      // not closed
      {"(1)", {K::kInteger, K::kInteger}},       // a field short
      {"(1,2,3)", {K::kInteger, K::kInteger}},   // a field over
      {"(x,1)", {K::kInteger, K::kInteger}},     // not a number
      {"(1.5,1)", {K::kInteger, K::kInteger}},   // not a whole number
      {"(\"\",1)", {K::kReal, K::kInteger}},     // an empty text is no number
      {"(\"abc,1)", {K::kText, K::kInteger}},    // a quote not closed
      {"(9223372036854775808)", {K::kInteger}},  // out of range
  };
  for (const auto& [text, kinds] : cases) {
    std::vector<Value> values;
    EXPECT_FALSE(SplitRowText(text, kinds, &values)) << text;
  }
}

}  // namespace
}  // namespace db
