#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "records/record_context.h"

namespace staff {

// What the pharmacy's staff asked of tx-product.
struct ProductCommand {
  enum class Action { kHelp, kFind, kSavePrice };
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
  std::optional<std::string> price;  // decimal text
  std::optional<std::string> name, unit;
};

// Parses the arguments after the program name; false with a message when they make no command.
bool ParseProductCommand(const std::vector<std::string>& args, ProductCommand* command,
                         std::string* error);
std::string ProductUsage();

// Runs a parsed command on the pharmacy's tables and prints its answer to `out`. The exit status:
// 0 done, 1 failed (the record's own messages and Error.LOG tell why), 3 nothing found.
int RunProductCommand(const ProductCommand& command, const records::RecordContext& context,
                      std::ostream& out);

}  // namespace staff
