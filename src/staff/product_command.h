#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "records/currency.h"
#include "records/record_context.h"

namespace staff {

// Exit statuses of tx-product.
inline constexpr int kProductDone = 0;
inline constexpr int kProductFailed = 1;    // failed, or a value refused; nothing was written
inline constexpr int kProductNotFound = 2;  // no such product or period; nothing was written
inline constexpr int kProductPartly = 3;    // saved, but not all of it (told on stderr)
inline constexpr int kProductUsage = 64;    // no command, or one it does not know

// What the pharmacy's staff asked of tx-product. Every value has been checked by the parser.
struct ProductCommand {
  enum class Action { kHelp, kVersion, kFind, kSavePrice };
  Action action = Action::kHelp;

  // find: the key (검색구분 of the product record) and its value; the use date (0: today).
  int key = 0;
  std::string value;
  int use_date = 0;

  // save-price: the price table (agency or raw material) and the period.
  bool raw_material = false;
  std::string code;
  int start = 0;
  std::optional<int> end;
  std::optional<records::Currency> price;
  std::optional<std::string> name, unit;
};

// How the arguments parsed: a command, a usage error (status 64) or a refused value (status 1).
enum class ParseOutcome { kCommand, kUsage, kBadValue };

// Parses the arguments after the program name; `error` names what is wrong otherwise.
ParseOutcome ParseProductCommand(const std::vector<std::string>& args, ProductCommand* command,
                                 std::string* error);
std::string ProductUsage();

// A price as the staff types it: a whole decimal number, at most nine digits before the point and
// four after it ("12", "12.5"); false for anything else (signs, letters, blanks, exponents).
bool ParsePrice(const std::string& text, records::Currency* price);
// A date as the staff types it: a calendar date of eight digits, YYYYMMDD or YYYY-MM-DD.
bool ParseDate(const std::string& text, int* date);
// A quantity as plain decimal text: 1234567, 12.5, never an exponent.
std::string PlainNumber(double value);

// Runs a parsed command on the pharmacy's tables: its answer goes to `out`, its messages to `err`.
// Returns one of the exit statuses above.
int RunProductCommand(const ProductCommand& command, const records::RecordContext& context,
                      std::ostream& out, std::ostream& err);

}  // namespace staff
