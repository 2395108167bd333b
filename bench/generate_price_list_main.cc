// generate_price_list: writes a synthetic delivered price list (a SQLite file the program reads
// like 심평원약.MDB) for benchmarks.
//
//   generate_price_list --rows M [--seed S] [--notice YYYYMMDD] <output file>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "generate_price_list.h"

namespace {

// Accepts only text that from_chars reads whole as a number of type T: an empty string, a leading
// plus, a minus for an unsigned T, trailing characters or an out-of-range value all give false.
template <typename T>
bool ParseNumber(const char* text, T* out) {
  const char* end = text + std::strlen(text);
  const auto result = std::from_chars(text, end, *out);
  return result.ec == std::errc() && result.ptr == end;
}

}  // namespace

int main(int argc, char** argv) {
  bench::PriceListOptions options;
  std::string output;
  bool ok = true;
  // A value option always skips the next argument; when no value is left, ok turns false and the
  // loop ends.
  for (int i = 1; ok && i < argc; ++i) {
    const std::string arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (arg == "--rows") {
      ok = value && ParseNumber(value, &options.rows) && options.rows >= 0;
      ++i;
    } else if (arg == "--seed") {
      ok = value && ParseNumber(value, &options.seed);
      ++i;
    } else if (arg == "--notice") {
      // Only the numeric range is checked, not whether the date exists.
      ok = value && ParseNumber(value, &options.notice) && options.notice >= 19000101 &&
           options.notice <= 99991231;
      ++i;
    } else if (output.empty() && !arg.empty() && arg[0] != '-') {
      output = arg;
    } else {
      ok = false;
    }
  }
  if (!ok || output.empty()) {
    std::fprintf(stderr,
                 "usage: generate_price_list --rows M [--seed S] [--notice YYYYMMDD] <output>\n");
    // Status 2 means a usage error; 1 means generation failed.
    return 2;
  }
  bench::PriceListSummary summary;
  const db::Status status = bench::GeneratePriceList(output, options, &summary);
  if (!status.ok()) {
    std::fprintf(stderr, "generate_price_list: %s: %s\n", output.c_str(),
                 status.ToString().c_str());
    return 1;
  }
  std::printf("%s: %d rows, %d codes, %d rows of notice %d, %d rows without 표준코드\n",
              output.c_str(), summary.rows, summary.codes, summary.new_notice_rows, options.notice,
              summary.empty_codes);
  return 0;
}
