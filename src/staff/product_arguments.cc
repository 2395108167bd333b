// tx-product's arguments: every value is checked here, before anything is opened or written.
#include <cmath>
#include <cstdio>
#include <map>
#include <regex>

#include "records/yyyymmdd.h"
#include "staff/product_command.h"

namespace staff {

namespace {

// The lookup keys and the product record's 검색구분 for each.
const std::map<std::string, int>& Keys() {
  // The search kinds are 0..4; ParseFind accepts only these options and --date.
  static const std::map<std::string, int> kKeys = {
      {"--code", 0}, {"--insurance", 1}, {"--abbrev", 2}, {"--barcode", 3}, {"--barcode2", 4}};
  return kKeys;
}

// Carries the outcome and the error text out of the nested parsers. Fail sets both and returns
// false, so a caller can write `return parsed.Usage(...)`. Usage marks a malformed command, and
// Bad marks a well-formed option with a wrong value.
struct Parsed {
  ParseOutcome outcome = ParseOutcome::kCommand;
  std::string* error;
  bool Usage(const std::string& why) { return Fail(ParseOutcome::kUsage, why); }
  bool Bad(const std::string& why) { return Fail(ParseOutcome::kBadValue, why); }
  bool Fail(ParseOutcome how, const std::string& why) {
    outcome = how;
    *error = why;
    return false;
  }
};

bool DateOption(const std::string& option, const std::string& value, int* date, Parsed& parsed) {
  if (ParseDate(value, date)) return true;
  return parsed.Bad(option + " 의 값이 날짜(YYYYMMDD)가 아닙니다: '" + value + "'");
}

bool ParseFind(const std::vector<std::string>& args, ProductCommand* command, Parsed& parsed) {
  // Options come in pairs after args[0], the command name; when several key options are given, the
  // last one wins.
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& option = args[i];
    if (Keys().count(option) == 0 && option != "--date") {
      return parsed.Usage("알 수 없는 옵션: " + option);
    }
    if (i + 1 >= args.size()) return parsed.Usage("값이 없는 옵션: " + option);
    const std::string& value = args[++i];
    if (option == "--date") {
      if (!DateOption(option, value, &command->use_date, parsed)) return false;
    } else if (value.empty()) {
      return parsed.Bad(option + " 의 값이 비어 있습니다");
    } else {
      command->key = Keys().at(option);
      command->value = value;
    }
  }
  // --date may be left out; only the key's value is required.
  if (command->value.empty()) return parsed.Usage("찾을 값이 없습니다 (--code, --insurance, ...)");
  return true;
}

// One option of save-price with its value.
bool SaveOption(const std::string& option, const std::string& value, ProductCommand* command,
                Parsed& parsed) {
  if (option == "--code") {
    if (value.empty()) return parsed.Bad("--code 의 값이 비어 있습니다");
    command->code = value;
  } else if (option == "--start") {
    return DateOption(option, value, &command->start, parsed);
  } else if (option == "--end") {
    // Emplacing first gives the date a place in the optional; `end` being set is what later marks
    // --end as given.
    return DateOption(option, value, &command->end.emplace(), parsed);
  } else if (option == "--price") {
    records::Currency price;
    if (!ParsePrice(value, &price)) {
      return parsed.Bad("--price 의 값이 약가(0 이상의 수, 소수 넷째 자리까지)가 아닙니다: '" +
                        value + "'");
    }
    command->price = price;
  } else if (option == "--name") {
    if (value.empty()) return parsed.Bad("--name 의 값이 비어 있습니다");
    command->name = value;
  } else if (option == "--unit") {
    command->unit = value;
  } else {
    return parsed.Usage("알 수 없는 옵션: " + option);
  }
  return true;
}

bool ParseSave(const std::vector<std::string>& args, ProductCommand* command, Parsed& parsed) {
  // --agency and --raw take no value. Counting them rejects both together and also a repeat such
  // as "--raw --raw".
  int tables = 0;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& option = args[i];
    if (option == "--agency" || option == "--raw") {
      command->raw_material = option == "--raw";
      ++tables;
      continue;
    }
    if (i + 1 >= args.size()) return parsed.Usage("값이 없는 옵션: " + option);
    if (!SaveOption(option, args[++i], command, parsed)) return false;
  }
  if (tables != 1) return parsed.Usage("--agency 와 --raw 중 하나가 필요합니다");
  // A parsed date is never 0, so a start of 0 means --start was not given.
  if (command->code.empty() || command->start == 0) {
    return parsed.Usage("--code 와 --start 가 필요합니다");
  }
  if (command->end && !command->raw_material) {
    // The agency's record saves name, unit and price of a period, never its bounds.
    return parsed.Bad("심평원 약가(--agency)의 기간 끝은 고칠 수 없습니다: --end 를 빼십시오");
  }
  // YYYYMMDD numbers compare in calendar order, for example 20240131 < 20240201.
  if (command->end && *command->end < command->start) {
    return parsed.Bad("--end " + std::to_string(*command->end) + " 이(가) --start " +
                      std::to_string(command->start) + " 보다 앞섭니다");
  }
  return true;
}

}  // namespace

bool ParsePrice(const std::string& text, records::Currency* price) {
  // Allows up to 9 integer digits and up to 4 decimals, with no sign. "12.5" pads its decimals to
  // "5000" and gives 12 * 10000 + 5000 = 125000 units, and the largest value stays well within
  // long long.
  static const std::regex kPrice("([0-9]{1,9})(\\.([0-9]{1,4}))?");
  std::smatch match;
  if (!std::regex_match(text, match, kPrice)) return false;
  std::string decimals = match[3].str();
  decimals.resize(4, '0');
  *price = records::Currency::FromUnits(std::stoll(match[1].str()) * 10000 + std::stoll(decimals));
  return true;
}

bool ParseDate(const std::string& text, int* date) {
  // Accepts both 20240131 and 2024-01-31. A wrong shape leaves *date at 0, and a date that
  // DateNumber cannot convert or that is not on the calendar, such as 20230230, also fails.
  static const std::regex kDate("[0-9]{8}|[0-9]{4}-[0-9]{2}-[0-9]{2}");
  *date = 0;
  if (!std::regex_match(text, kDate)) return false;
  *date = records::DateNumber(text);
  return *date != 0 && records::IsCalendarDate(*date);
}

// Prints four decimals, then trims trailing zeros and the point: 12.5 gives "12.5000" and then
// "12.5", while 3.0 gives "3". -0.00001 prints as "-0.0000" and is trimmed to "-0", which becomes
// "0"; a non-finite value also gives "0".
std::string PlainNumber(double value) {
  if (!std::isfinite(value)) return "0";
  char text[64];
  std::snprintf(text, sizeof text, "%.4f", value);
  std::string plain = text;
  while (plain.back() == '0') plain.pop_back();
  if (plain.back() == '.') plain.pop_back();
  return plain == "-0" ? "0" : plain;
}

// `error` starts empty and is filled only on failure. The sub-parsers' return values are not
// needed because `parsed.outcome` already records any failure, and help and version ignore further
// arguments.
ParseOutcome ParseProductCommand(const std::vector<std::string>& args, ProductCommand* command,
                                 std::string* error) {
  error->clear();
  Parsed parsed{ParseOutcome::kCommand, error};
  if (args.empty()) {
    parsed.Usage("명령이 없습니다");
  } else if (args[0] == "--help" || args[0] == "-h") {
    command->action = ProductCommand::Action::kHelp;
  } else if (args[0] == "--version") {
    command->action = ProductCommand::Action::kVersion;
  } else if (args[0] == "find") {
    command->action = ProductCommand::Action::kFind;
    ParseFind(args, command, parsed);
  } else if (args[0] == "save-price") {
    command->action = ProductCommand::Action::kSavePrice;
    ParseSave(args, command, parsed);
  } else {
    parsed.Usage("알 수 없는 명령: " + args[0]);
  }
  return parsed.outcome;
}

// The Korean usage text lists the commands, their options and the exit statuses.
std::string ProductUsage() {
  return "사용법:\n"
         "  tx-product find (--code C | --insurance C | --abbrev A | --barcode B | --barcode2 B)\n"
         "                  [--date YYYYMMDD]\n"
         "      상품 하나와 그 날짜의 적용약가, 매입일과 판매일, 재고를 보여 줍니다\n"
         "      (날짜가 없으면 오늘).\n"
         "  tx-product save-price (--agency | --raw) --code C --start YYYYMMDD\n"
         "                  [--price P] [--name N] [--unit U] [--end YYYYMMDD]\n"
         "      심평원 약가(--agency) 또는 원료약가(--raw) 기간을 고쳐 저장하고 그 코드의 상품에\n"
         "      반영합니다. 원료약가의 새 기간은 그 날짜가 든 이전 기간을 전날로 닫고, 주지 않은\n"
         "      값은 그 코드의 마지막 기간에서 가져옵니다. --end 는 이미 있는 원료약가 기간에만.\n"
         "  tx-product --help | --version\n"
         "종료 상태: 0 완료, 1 실패 또는 잘못된 값 (아무것도 쓰지 않음), 2 찾는 것이 없음,\n"
         "  3 저장했으나 일부를 쓰지 못함 (표준 오류에 그 내용), 64 사용법 오류.\n";
}

}  // namespace staff
