#include "staff/product_command.h"

#include <map>

#include "records/clsDBF원료약품.h"
#include "records/cls상품.h"
#include "records/cls심평원상품.h"
#include "records/yyyymmdd.h"

namespace staff {

namespace {

constexpr int kNotFound = 3;

// The lookup keys and the product record's 검색구분 for each.
const std::map<std::string, int>& Keys() {
  static const std::map<std::string, int> kKeys = {
      {"--code", 0}, {"--insurance", 1}, {"--abbrev", 2}, {"--barcode", 3}, {"--barcode2", 4}};
  return kKeys;
}

bool DateArgument(const std::string& text, int* date) {
  *date = records::DateNumber(text);
  return *date != 0;
}

bool ParseFind(const std::vector<std::string>& args, ProductCommand* command, std::string* error) {
  for (size_t i = 1; i < args.size(); ++i) {
    if (i + 1 >= args.size()) {
      *error = "값이 없는 옵션: " + args[i];
      return false;
    }
    const std::string& option = args[i];
    const std::string& value = args[++i];
    if (Keys().count(option) != 0) {
      command->key = Keys().at(option);
      command->value = value;
    } else if (option == "--date") {
      if (!DateArgument(value, &command->use_date)) {
        *error = "날짜가 아닙니다: " + value;
        return false;
      }
    } else {
      *error = "알 수 없는 옵션: " + option;
      return false;
    }
  }
  if (command->value.empty()) *error = "찾을 값이 없습니다 (--code, --insurance, ...)";
  return error->empty();
}

bool ParseSave(const std::vector<std::string>& args, ProductCommand* command, std::string* error) {
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& option = args[i];
    if (option == "--agency" || option == "--raw") {
      command->raw_material = option == "--raw";
      continue;
    }
    if (i + 1 >= args.size()) {
      *error = "값이 없는 옵션: " + option;
      return false;
    }
    const std::string& value = args[++i];
    int date = 0;
    if (option == "--code") {
      command->code = value;
    } else if ((option == "--start" || option == "--end") && DateArgument(value, &date)) {
      (option == "--start" ? command->start : command->end.emplace()) = date;
    } else if (option == "--price") {
      command->price = value;
    } else if (option == "--name") {
      command->name = value;
    } else if (option == "--unit") {
      command->unit = value;
    } else {
      *error = "알 수 없는 옵션이나 날짜: " + option + " " + value;
      return false;
    }
  }
  if (command->code.empty() || command->start == 0) *error = "--code 와 --start 가 필요합니다";
  return error->empty();
}

int Find(const ProductCommand& command, const records::RecordContext& context, std::ostream& out) {
  records::cls상품 product(context);
  product.검색구분 = command.key;
  switch (command.key) {
    case 1:
      product.연합회코드 = command.value;
      break;
    case 2:
      product.약어 = command.value;
      break;
    case 3:
    case 4:
      product.바코드 = command.value;
      break;
    default:
      product.상품코드 = command.value;
  }
  product.사용일자 =
      command.use_date != 0 ? command.use_date : records::DateNumber(records::Today(context.clock));
  product.메세지표시 = true;
  if (!product.RecordSelect()) return 1;
  if (!product.자료있음) {
    out << "찾는 상품이 없습니다.\n";
    return kNotFound;
  }
  double stock = 0;
  std::string last_in, last_out;
  if (!product.현재고량(&stock).ok() || !product.최근매입일(&last_in).ok() ||
      !product.최근판매일(&last_out).ok()) {
    out << "재고를 읽을 수 없습니다.\n";
    return 1;
  }
  out << "상품코드\t" << product.상품코드 << "\n"
      << "상품명\t" << product.상품명 << "\n"
      << "연합회코드\t" << product.연합회코드 << "\n"
      << "바코드\t" << product.바코드 << "\n"
      << "적용약가\t" << product.적용약가.ToText() << " (" << product.사용일자 << ")\n"
      << "약가기간\t" << product.기준일자1 << " ~ " << product.기준일자2 << "\n"
      << "판매가\t" << product.판매가.ToText() << "\n"
      << "현재고\t" << stock << "\n"
      << "최근매입일\t" << last_in << "\n"
      << "최근판매일\t" << last_out << "\n";
  return 0;
}

// Fills the period's members from the command over what is stored.
void Apply(const ProductCommand& command, records::PricePeriod& period) {
  if (command.end) period.적용종료일 = *command.end;
  if (command.price) period.상한가 = records::Currency::FromValue(db::Value(*command.price));
  if (command.name) period.약품명 = *command.name;
  if (command.unit) period.규격단위 = *command.unit;
}

int SavePrice(const ProductCommand& command, const records::RecordContext& context,
              std::ostream& out) {
  std::unique_ptr<records::PricePeriod> period;
  if (command.raw_material) {
    period = std::make_unique<records::clsDBF원료약품>(context);
  } else {
    period = std::make_unique<records::cls심평원상품>(context);
  }
  period->코드 = command.code;
  period->적용시작일 = command.start;
  db::Status s = period->RecordSelect();
  if (!s.ok()) {
    out << "약가를 읽을 수 없습니다: " << s.description() << "\n";
    return 1;
  }
  if (!period->자료있음 && !command.raw_material) {
    out << "그 날짜에 시작하는 약가가 없습니다.\n";
    return kNotFound;
  }
  period->코드 = command.code;
  period->적용시작일 = command.start;
  Apply(command, *period);
  const bool saved = command.raw_material ? static_cast<records::clsDBF원료약품&>(*period).Update()
                                          : static_cast<records::cls심평원상품&>(*period).Update();
  if (!saved) return 1;
  out << "저장했습니다: " << period->코드 << " " << period->적용시작일 << " ~ "
      << period->적용종료일 << " " << period->상한가.ToText() << "\n";
  return 0;
}

}  // namespace

std::string ProductUsage() {
  return "사용법:\n"
         "  tx-product find (--code C | --insurance C | --abbrev A | --barcode B | --barcode2 B)\n"
         "                  [--date YYYYMMDD]\n"
         "      상품 하나와 그 날짜의 적용약가, 현재고를 보여 줍니다 (날짜가 없으면 오늘).\n"
         "  tx-product save-price (--agency | --raw) --code C --start YYYYMMDD\n"
         "                  [--price P] [--name N] [--unit U] [--end YYYYMMDD]\n"
         "      심평원 약가(--agency) 또는 원료약가(--raw) 기간을 고쳐 저장하고 그 코드의 상품에\n"
         "      반영합니다. 원료약가의 새 기간은 그 날짜가 든 이전 기간을 전날로 닫습니다.\n";
}

bool ParseProductCommand(const std::vector<std::string>& args, ProductCommand* command,
                         std::string* error) {
  error->clear();
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    command->action = ProductCommand::Action::kHelp;
    return true;
  }
  if (args[0] == "find") {
    command->action = ProductCommand::Action::kFind;
    return ParseFind(args, command, error);
  }
  if (args[0] == "save-price") {
    command->action = ProductCommand::Action::kSavePrice;
    return ParseSave(args, command, error);
  }
  *error = "알 수 없는 명령: " + args[0];
  return false;
}

int RunProductCommand(const ProductCommand& command, const records::RecordContext& context,
                      std::ostream& out) {
  switch (command.action) {
    case ProductCommand::Action::kFind:
      return Find(command, context, out);
    case ProductCommand::Action::kSavePrice:
      return SavePrice(command, context, out);
    case ProductCommand::Action::kHelp:
      break;
  }
  out << ProductUsage();
  return 0;
}

}  // namespace staff
