// tx-product's two commands on the pharmacy's tables: the look-up of one product and the saving of
// a corrected price period. Every value has been checked by the parser; what needs the tables
// (the period exists, a new period has what it needs) is checked here before anything is written.
#include "staff/product_command.h"

#include <memory>

#include "records/insured_drug_price.h"
#include "records/product_record.h"
#include "records/raw_material_price.h"
#include "records/yyyymmdd.h"

namespace staff {

namespace {

constexpr char kTag[] = "tx-product";

int ReadFailed(const records::RecordContext& context, const std::string& what,
               const db::Status& status, std::ostream& err) {
  err << what << ": " << status.description() << "\n";
  context.errors.Record(kTag, report::Failure::FromStatus(status));
  return kProductFailed;
}

void SetKey(const ProductCommand& command, records::cls상품& product) {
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
}

// Every quantity and date the product record computes, besides the price and its period.
struct Figures {
  std::string first_in, last_in, last_out;
  double stock = 0, stock_from_vouchers = 0, stock_on_date = 0;
};

db::Status ReadFigures(records::cls상품& product, const records::RecordContext& context,
                       int use_date, Figures* figures) {
  db::Status s = product.최초매입일(&figures->first_in);
  if (s.ok()) s = product.최근매입일(&figures->last_in);
  if (s.ok()) s = product.최근판매일(&figures->last_out);
  if (s.ok()) s = product.현재고량(&figures->stock);
  if (s.ok()) s = product.현재고량_Backup(&figures->stock_from_vouchers);
  if (s.ok() && use_date != 0) {
    records::cls상품 on_date(context);
    on_date.상품코드 = product.상품코드;
    on_date.기준일자1 = std::to_string(use_date);
    s = on_date.기준일자현재고량(&figures->stock_on_date);
  }
  return s;
}

int Find(const ProductCommand& command, const records::RecordContext& context, std::ostream& out,
         std::ostream& err) {
  records::cls상품 product(context);
  SetKey(command, product);
  product.사용일자 =
      command.use_date != 0 ? command.use_date : records::DateNumber(records::Today(context.clock));
  product.메세지표시 = true;
  // A failed load has been shown and logged by the record.
  if (!product.RecordSelect()) return kProductFailed;
  if (!product.자료있음) {
    err << "찾는 상품이 없습니다: " << command.value << "\n";
    return kProductNotFound;
  }
  Figures figures;
  const db::Status s = ReadFigures(product, context, command.use_date, &figures);
  if (!s.ok()) return ReadFailed(context, "매입일, 판매일이나 재고를 읽을 수 없습니다", s, err);
  out << "상품코드\t" << product.상품코드 << "\n"
      << "상품명\t" << product.상품명 << "\n"
      << "연합회코드\t" << product.연합회코드 << "\n"
      << "바코드\t" << product.바코드 << "\n"
      << "적용약가\t" << product.적용약가.ToText() << " (" << product.사용일자 << ")\n"
      << "약가기간\t" << records::RemoveDashes(product.기준일자1) << " ~ "
      << records::RemoveDashes(product.기준일자2) << "\n"
      << "판매가\t" << product.판매가.ToText() << "\n"
      << "최초매입일\t" << figures.first_in << "\n"
      << "최근매입일\t" << figures.last_in << "\n"
      << "최근판매일\t" << figures.last_out << "\n"
      << "현재고량\t" << PlainNumber(figures.stock) << "\n"
      << "현재고량_Backup\t" << PlainNumber(figures.stock_from_vouchers) << "\n";
  if (command.use_date != 0) {
    out << "기준일자현재고량\t" << PlainNumber(figures.stock_on_date) << " (" << command.use_date
        << ")\n";
  }
  return kProductDone;
}

// Fills the period's members from the command over what is stored.
void Apply(const ProductCommand& command, records::PricePeriod& period) {
  if (command.end) period.적용종료일 = *command.end;
  if (command.price) period.상한가 = *command.price;
  if (command.name) period.약품명 = *command.name;
  if (command.unit) period.규격단위 = *command.unit;
}

// A raw-material period that is not stored yet: what the command does not give comes from the
// latest period of the code; without one, the name and the price must be given. Its end is the
// record's to set (up to the next period), so --end is refused. Empty when it may be saved, else
// the reason.
std::string PrepareNewRawPeriod(const ProductCommand& command, records::PricePeriod& period,
                                db::Status* status) {
  if (command.end) {
    return "새 원료약가 기간의 끝은 다음 기간에서 정해집니다: --end 는 이미 있는 기간에만 줄 수 "
           "있습니다";
  }
  period.코드 = command.code;
  *status = period.LatestRecordSelect();
  if (!status->ok()) return "";
  if (!period.자료있음 && (!command.price || !command.name)) {
    return "원료약가 코드 " + command.code + " 에 이전 기간이 없어 --price 와 --name 이 필요합니다";
  }
  period.적용종료일 = 0;
  return "";
}

int SavePrice(const ProductCommand& command, const records::RecordContext& context,
              std::ostream& out, std::ostream& err) {
  std::unique_ptr<records::PricePeriod> period;
  if (command.raw_material) {
    period = std::make_unique<records::clsDBF원료약품>(context);
  } else {
    period = std::make_unique<records::cls심평원상품>(context);
  }
  period->코드 = command.code;
  period->적용시작일 = command.start;
  db::Status s = period->RecordSelect();
  if (!s.ok()) return ReadFailed(context, "약가를 읽을 수 없습니다", s, err);
  if (!period->자료있음 && !command.raw_material) {
    err << "심평원 약가에 " << command.code << " 의 " << command.start
        << " 에 시작하는 기간이 없습니다.\n";
    return kProductNotFound;
  }
  if (!period->자료있음) {
    const std::string refused = PrepareNewRawPeriod(command, *period, &s);
    if (!s.ok()) return ReadFailed(context, "약가를 읽을 수 없습니다", s, err);
    if (!refused.empty()) {
      err << refused << "\n";
      return kProductFailed;
    }
  }
  period->코드 = command.code;
  period->적용시작일 = command.start;
  Apply(command, *period);
  const bool saved = command.raw_material ? static_cast<records::clsDBF원료약품&>(*period).Update()
                                          : static_cast<records::cls심평원상품&>(*period).Update();
  // A failed save has been shown and logged by the record, and rolled back.
  if (!saved) return kProductFailed;
  out << "저장했습니다: " << period->코드 << " " << period->적용시작일 << " ~ "
      << period->적용종료일 << " " << period->상한가.ToText() << "\n";
  for (const std::string& line : period->left_out) err << line << "\n";
  return period->left_out.empty() ? kProductDone : kProductPartly;
}

}  // namespace

int RunProductCommand(const ProductCommand& command, const records::RecordContext& context,
                      std::ostream& out, std::ostream& err) {
  switch (command.action) {
    case ProductCommand::Action::kFind:
      return Find(command, context, out, err);
    case ProductCommand::Action::kSavePrice:
      return SavePrice(command, context, out, err);
    case ProductCommand::Action::kHelp:
    case ProductCommand::Action::kVersion:
      break;
  }
  out << ProductUsage();
  return kProductDone;
}

}  // namespace staff
