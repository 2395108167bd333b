/*
 * Turns byte counts and disk figures into the suite's size texts. FileSizeText divides by 1024 in
 * exact 128-bit integer arithmetic and rounds to ten-thousandths, and TenThousandthsText writes
 * the result without trailing zeros. ComputeDiskSpaceTexts picks one of two formulas by the
 * cluster count and writes each number through PlainNumberText.
 */
#include "toolkit/util/size_texts.h"

#include <cstdio>
#include <cstring>

namespace util {

namespace {

constexpr uint64_t kFat16FullClusters = 65526;

// `units` ten-thousandths as plain decimal text: "2", "1.5", "0.0977".
std::string TenThousandthsText(unsigned __int128 units) {
  // Example: 15000 units gives "1" and fraction 5000, which is printed as "5000" and trimmed to
  // "1.5". 977 units gives "0.0977".
  std::string whole = std::to_string(static_cast<uint64_t>(units / 10000));
  auto fraction = static_cast<unsigned>(units % 10000);
  if (fraction == 0) return whole;
  char digits[8];
  // "%04u" keeps the leading zeros, so 977 reads ".0977" and not ".977". The fraction is nonzero,
  // so trimming never empties the text.
  std::snprintf(digits, sizeof(digits), "%04u", fraction);
  std::string text = digits;
  while (text.back() == '0') text.pop_back();
  return whole + "." + text;
}

}  // namespace

std::string FileSizeText(uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + "B ";
  // bytes * 10000 / 1024, rounded half to even, in exact integer arithmetic.
  const unsigned __int128 scaled = static_cast<unsigned __int128>(bytes) * 10000;
  unsigned __int128 units = scaled / 1024;
  const auto remainder = static_cast<unsigned>(scaled % 1024);
  // Example: 1056 bytes gives scaled 10560000, units 10312 and remainder exactly 512. 10312 is
  // even, so it stays and the text is "1.0312KB". An odd units value would be raised by one.
  if (remainder > 512 || (remainder == 512 && units % 2 == 1)) ++units;
  return TenThousandthsText(units) + "KB";
}

std::string PlainNumberText(double value) {
  char text[64];
  std::snprintf(text, sizeof(text), "%.15g", value);
  // Fixed notation is used only when "%.15g" chose exponent form. For example 1e20 prints as
  // "1e+20", then as fixed with fifteen zero decimals, then trims to "100000000000000000000".
  if (std::strchr(text, 'e') == nullptr) return text;
  // Very large or very small values: fixed notation, then the trailing zeros removed.
  std::snprintf(text, sizeof(text), "%.15f", value);
  std::string plain = text;
  if (plain.find('.') != std::string::npos) {
    while (plain.back() == '0') plain.pop_back();
    if (plain.back() == '.') plain.pop_back();
  }
  return plain;
}

DiskSpaceTexts ComputeDiskSpaceTexts(const DiskFigures& f) {
  DiskSpaceTexts texts;
  // The count must equal 65526 exactly. Example for that branch: cluster_bytes 32768 gives a total
  // of 32768 × 65526 / 1048576 = "2047.6875".
  if (f.total_clusters != kFat16FullClusters) {
    texts.total = PlainNumberText(static_cast<double>(f.total_bytes) / 10000 * 10.000001 / 1024);
    texts.second = "0";
    texts.third =
        PlainNumberText(static_cast<double>(f.total_free_bytes) / 10000 * 10.000001 / 1024);
  } else {
    const double cluster = static_cast<double>(f.cluster_bytes);
    texts.total = PlainNumberText(cluster * kFat16FullClusters / 1024 / 1024);
    texts.second = PlainNumberText(cluster * static_cast<double>(f.free_clusters) / 1024 / 1024);
    texts.third = "0";
  }
  return texts;
}

}  // namespace util
