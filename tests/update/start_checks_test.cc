// The checks before any write: each refuses or asks with a message that names the delivered file
// and its problem, and a refusal or a No leaves every file of the pharmacy as it was, byte for
// byte (the record of applied files lies among them).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "db/column_values.h"
#include "db/dialects.h"
#include "db/engines.h"
#include "pharmacy_fixture.h"
#include "records/price_master_columns.h"
#include "report/program_end.h"
#include "support/query_rows.h"
#include "update/pending_sync.h"
#include "update/update_window.h"

namespace {

using db::Value;
using testing_support::PharmacyTest;

constexpr char kTitle[] = "약가파일 확인";
constexpr char kNote[] = "C:\\Tarnexa\\DB\\약가갱신미완료.txt";

// A delivered price list written as a SQLite file: the master's columns with the declared types
// given (untyped otherwise), rows by column name over a sound default row, and a notice date.
struct Delivery {
  std::map<std::string, std::string> types = {};
  std::vector<std::string> dropped = {};  // columns left out of the table
  std::vector<std::map<std::string, Value>> rows = {{}};
  Value notice = "20261201";

  static std::map<std::string, Value> Defaults(int i) {
    std::string n = std::to_string(100 + i);
    return {{"코드", "641900" + n},   {"적용시작일", 20240101},
            {"적용종료일", 99991231}, {"약품명", "약품" + n},
            {"상한가", 50.0},         {"저가가산금", 0.0},
            {"고시적용일", 20261201}, {"표준코드", "8806419000" + n},
            {"차액제외", 0},          {"청구규격", 1.0}};
  }
};

class StartChecksTest : public ::testing::Test, public PharmacyTest {
 protected:
  void SetUp() override { CreatePharmacy(); }

  void Deliver(const Delivery& d) {
    std::filesystem::remove(tree.Host(kDelivered));
    std::unique_ptr<db::Database> file;
    ASSERT_TRUE(db::OpenSqlite(tree.Host(kDelivered), true, &file).ok());
    std::string columns, marks;
    std::vector<std::string> names;
    for (const db::ColumnDef& c : records::PriceMasterColumns()) {
      if (std::find(d.dropped.begin(), d.dropped.end(), c.name) != d.dropped.end()) continue;
      auto type = d.types.find(c.name);
      columns += (columns.empty() ? "\"" : ", \"") + std::string(c.name) + "\"" +
                 (type == d.types.end() ? "" : " " + type->second);
      marks += marks.empty() ? "?" : ", ?";
      names.push_back(c.name);
    }
    ASSERT_TRUE(file->Execute("CREATE TABLE \"DBF심평원약\" (" + columns + ")").ok());
    for (size_t i = 0; i < d.rows.size(); ++i) {
      std::map<std::string, Value> row = Delivery::Defaults(static_cast<int>(i));
      for (const auto& [name, value] : d.rows[i]) row[name] = value;
      std::vector<Value> values;
      for (const std::string& name : names) values.push_back(row.count(name) ? row[name] : "");
      db::Status s = file->Execute("INSERT INTO \"DBF심평원약\" VALUES (" + marks + ")", values);
      ASSERT_TRUE(s.ok()) << s.ToString();
    }
    ASSERT_TRUE(file->Execute("CREATE TABLE \"고시적용일\" (\"고시적용일\" TEXT)").ok());
    ASSERT_TRUE(file->Execute("INSERT INTO \"고시적용일\" VALUES (?)", {d.notice}).ok());
  }

  // `n` rows of an older notice in the master, as a previous run left them.
  void FillMaster(int n) {
    auto refer = Open(kRefer);
    std::string columns =
        db::QuotedList(db::SqliteDialect(), db::NamesOf(records::PriceMasterColumns()));
    for (int i = 0; i < n; ++i) {
      std::map<std::string, Value> row = Delivery::Defaults(i);
      row["고시적용일"] = 20251201;
      std::vector<Value> values;
      for (const db::ColumnDef& c : records::PriceMasterColumns()) {
        values.push_back(row.count(c.name) ? row[c.name] : "");
      }
      std::string marks = "?";
      for (size_t k = 1; k < values.size(); ++k) marks += ", ?";
      ASSERT_TRUE(
          refer
              ->Execute("INSERT INTO \"DBF심평원약가\" (" + columns + ") VALUES (" + marks + ")",
                        values)
              .ok());
    }
  }

  void RecordRun(const std::string& notice) {
    ASSERT_TRUE(
        Open(kMain)
            ->Execute("INSERT INTO 갱신정보 (날짜, 구분, 참고) VALUES (?, '0', '')", {notice})
            .ok());
  }

  int Run(bool full_update = true) {
    ui.messages.clear();
    ui.full_update_on_run = full_update;
    ui.window = std::make_shared<testing_support::FakeUi::WindowState>();  // a new window
    window.reset();
    return StartUpdate(window);
  }

  // The one message of the checks (the full-update warning aside).
  const testing_support::ShownMessage* CheckMessage() const {
    const testing_support::ShownMessage* found = nullptr;
    for (const auto& m : ui.messages) {
      if (m.title == kTitle) {
        EXPECT_EQ(found, nullptr) << "a second message: " << m.text;
        found = &m;
      }
    }
    return found;
  }

  // An empty pharmacy again, without delivered file or record of applied files.
  void StartAfresh() {
    window.reset();
    program.store.reset();
    std::filesystem::remove_all(tree.Host(kDbFolder));
    CreatePharmacy();
  }

  std::unique_ptr<update::frm보험약품갱신> window;
};

// Every refusal: exit status 1, one message naming the file and the problem, nothing written.
TEST_F(StartChecksTest, RefusesAFileItCannotApplySoundly) {
  auto row = [](std::map<std::string, Value> fields) { return Delivery{{}, {}, {{}, fields}}; };
  struct Case {
    const char* name;
    Delivery delivery;
    std::vector<std::string> expected;  // parts of the message
  };
  const std::vector<Case> cases = {
      {"column missing",
       {{}, {"청구규격", "저가가산금"}},
       {"없는 열이 있습니다: 저가가산금, 청구규격"}},
      {"money as text", {{{"상한가", "TEXT"}}}, {"형식이 맞지 않는 열", "상한가(TEXT, 숫자가"}},
      {"code as number",
       {{{"코드", "INTEGER"}, {"표준코드", "BIGINT"}}},
       {"코드(INTEGER, 문자가", "표준코드(BIGINT, 문자가"}},
      {"date as blob", {{{"적용시작일", "BLOB"}}}, {"적용시작일(BLOB, 정수나 여덟 자리 날짜가"}},
      {"notice not a day", {{}, {}, {{}}, "20261301"}, {"고시적용일 '20261301'은 여덟 자리 날짜"}},
      {"notice of seven digits", {{}, {}, {{}}, "2026121"}, {"고시적용일 '2026121'은"}},
      {"notice with dashes", {{}, {}, {{}}, "2026-12-01"}, {"'2026-12-01'은 여덟 자리"}},
      {"start no day",
       row({{"적용시작일", 20240230}}),
       {"1행은", "2번째 행", "'20240230'은 날짜가"}},
      {"start text",
       row({{"적용시작일", "2024.1.1"}}),
       {"적용시작일 '2024.1.1'은 날짜가 아닙니다"}},
      {"end before start",
       row({{"적용종료일", 20231231}}),
       {"적용종료일 20231231이 적용시작일 20240101보다 앞섭니다"}},
      {"row notice no day", row({{"고시적용일", 20261200}}), {"고시적용일 '20261200'은 날짜가"}},
      {"code empty", row({{"코드", Value()}}), {"코드가 없습니다"}},
      {"code blank", row({{"코드", "   "}}), {"코드가 없습니다"}},
      {"code with a dash", row({{"코드", "6419-0010"}}), {"코드 '6419-0010'에 영문자와 숫자가"}},
      {"standard code too long",
       row({{"표준코드", "88064190001081"}}),
       {"표준코드 '88064190001081'는 13자 이내"}},
      {"standard code with NUL",
       row({{"표준코드", std::string("8806\0 01", 8)}}),
       {"표준코드 '8806? 01'는"}},
      {"money not a number", row({{"상한가", "1,234"}}), {"상한가 '1,234'은 숫자가 아닙니다"}},
      {"whole number with fraction",
       row({{"차액제외", "0.5"}}),
       {"차액제외 '0.5'은 정수가 아닙니다"}},
      {"whole number stored with a fraction",
       row({{"차액제외", 0.5}}),
       {"차액제외 '0.5'은 정수가 아닙니다"}},
      {"date stored with a fraction",
       row({{"적용종료일", 20241231.5}}),
       {"적용종료일 '20241231.5'은 날짜가 아닙니다"}},
      {"date stored as a whole fraction", row({{"고시적용일", 2024123.0}}), {"'2024123'은 날짜가"}},
      {"no price row", {{}, {}, {}}, {"약가 행이 하나도 없습니다", "다시 받아"}},
      {"negative price", row({{"상한가", -48.0}}), {"상한가 '-48'은 약가가 될 수 없습니다"}},
      {"negative bonus", row({{"저가가산금", -0.5}}), {"저가가산금 '-0.5'은 약가가 될"}},
      {"price above ten billion", row({{"상한가", 10000000000.5}}), {"상한가 '1"}},
      {"price 1e20 as text", row({{"상한가", "1e20"}}), {"상한가 '1e20'은 약가가 될 수 없습니다"}},
      {"price 1e300", row({{"상한가", 1e300}}), {"은 약가가 될 수 없습니다"}},
      {"price as a huge whole number", row({{"상한가", int64_t{900000000000000}}}), {"상한가 '"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Deliver(c.delivery);
    auto before = DatabaseFiles();
    EXPECT_EQ(Run(), report::kExitFailure);
    const testing_support::ShownMessage* m = CheckMessage();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->text.rfind(tree.Host(kDelivered) + "\r\n", 0), 0u) << m->text;
    for (const std::string& part : c.expected) {
      EXPECT_NE(m->text.find(part), std::string::npos) << m->text;
    }
    EXPECT_NE(m->text.find("약가 갱신을 하지 않았습니다."), std::string::npos);
    EXPECT_EQ(m->icon, ui::Icon::kCritical);
    EXPECT_EQ(DatabaseFiles(), before);
  }
}

// All impossible rows are counted; the message lists the first ten and how many more there are.
TEST_F(StartChecksTest, CountsEveryImpossibleRow) {
  Delivery d;
  d.rows.assign(15, {{"적용종료일", 20200101}});
  d.rows.push_back({});
  Deliver(d);
  EXPECT_EQ(Run(), report::kExitFailure);
  const testing_support::ShownMessage* m = CheckMessage();
  ASSERT_NE(m, nullptr);
  EXPECT_NE(m->text.find("16행 가운데 15행은"), std::string::npos) << m->text;
  EXPECT_NE(m->text.find("10번째 행"), std::string::npos);
  EXPECT_EQ(m->text.find("11번째 행"), std::string::npos);
  EXPECT_NE(m->text.find("… 외 5행"), std::string::npos);
}

// Empty starts, ends and standard codes have their rules in the procedures, and a price may be
// anything from nothing to ten billion won: they pass, as do the
// Access fixtures, whose layout is the national one.
TEST_F(StartChecksTest, SoundFilesPassWithoutAQuestion) {
  Delivery d;
  d.rows = {{},
            {{"적용시작일", Value()}, {"적용종료일", ""}},
            {{"표준코드", Value()}},
            {{"표준코드", ""}, {"코드", "A03950381"}},
            {{"적용시작일", "20240101"}},
            {{"상한가", 0.0}, {"저가가산금", 0.0}},
            {{"상한가", 10000000000.0}, {"저가가산금", "9999999999.9999"}}};
  d.types = {{"적용시작일", "INTEGER"}, {"상한가", "REAL"}, {"코드", "VARCHAR(9)"}};
  Deliver(d);
  EXPECT_EQ(Run(), report::kExitUpdated);
  EXPECT_EQ(CheckMessage(), nullptr);

  StartAfresh();
  DeliverFixture("price-small.MDB");
  EXPECT_EQ(Run(), report::kExitUpdated);
  EXPECT_EQ(CheckMessage(), nullptr);
}

// A notice with a run record, or the very same file applied before, is asked about: No ends the
// run with status 2 and nothing written, Yes runs it again. A killed run's note means its notice
// was not applied: no question, unless that run got its run record written.
TEST_F(StartChecksTest, AsksBeforeApplyingANoticeAgain) {
  Deliver(Delivery{});
  RecordRun("20261201");
  auto before = DatabaseFiles();
  EXPECT_EQ(Run(), report::kExitCancelled);
  const testing_support::ShownMessage* m = CheckMessage();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->buttons, ui::Buttons::kYesNo);
  EXPECT_NE(m->text.find("고시적용일 20261201의 약가 갱신 기록이 갱신정보에 있습니다"),
            std::string::npos)
      << m->text;
  EXPECT_NE(m->text.find("다시 적용하시겠습니까?"), std::string::npos);
  EXPECT_EQ(DatabaseFiles(), before);

  ui.answers = {ui::Answer::kYes};
  EXPECT_EQ(Run(), report::kExitUpdated);

  // The same bytes again, with the run records gone: the file's digest still tells.
  ASSERT_TRUE(Open(kMain)->Execute("DELETE FROM 갱신정보").ok());
  before = DatabaseFiles();
  EXPECT_EQ(Run(), report::kExitCancelled);
  m = CheckMessage();
  ASSERT_NE(m, nullptr);
  EXPECT_NE(m->text.find("내용이 같은 약가파일(고시적용일 20261201)을"), std::string::npos)
      << m->text;
  EXPECT_EQ(DatabaseFiles(), before);

  RecordRun("20261201");
  tree.WriteFile(kNote, "");
  EXPECT_NE(Run(), report::kExitCancelled);
  EXPECT_EQ(CheckMessage(), nullptr);

  // The note of a run killed while it wrote its record: not yet written, the run is unfinished
  // (no question); written, the run had done its work, and the notice counts as applied.
  const int64_t records = [&] {
    std::unique_ptr<db::Database> main = Open(kMain);
    std::unique_ptr<db::Recordset> count;
    EXPECT_TRUE(
        main->Query("SELECT COUNT(*) FROM 갱신정보 WHERE 날짜 = ?", {Value("20261201")}, &count)
            .ok());
    return count->field(0).AsInt();
  }();
  ASSERT_TRUE(
      update::PendingSync(tree.Host(kNote)).WriteRecording(20251201, "20261201", records).ok());
  EXPECT_NE(Run(), report::kExitCancelled);
  EXPECT_EQ(CheckMessage(), nullptr);
  ASSERT_TRUE(
      update::PendingSync(tree.Host(kNote)).WriteRecording(20251201, "20261201", records - 1).ok());
  EXPECT_EQ(Run(), report::kExitCancelled);
  ASSERT_NE(CheckMessage(), nullptr);
  EXPECT_NE(CheckMessage()->text.find("갱신 기록이 갱신정보에 있습니다"), std::string::npos);
}

// A full update from a list of less than half the master's rows is asked about; --yes does not
// answer it (the unattended run stops with status 1), and without chk전체 nothing is asked.
TEST_F(StartChecksTest, AsksBeforeAFullUpdateFromASmallList) {
  FillMaster(7);
  Delivery d;
  d.rows.assign(3, {});
  Deliver(d);
  auto before = DatabaseFiles();
  EXPECT_EQ(Run(), report::kExitCancelled);
  const testing_support::ShownMessage* m = CheckMessage();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->buttons, ui::Buttons::kYesNo);
  EXPECT_NE(m->text.find("약가파일의 행(3행)이 약가 마스터(7행)의 절반도 되지 않습니다"),
            std::string::npos)
      << m->text;
  EXPECT_EQ(DatabaseFiles(), before);

  program.options.answers = ui::RunOptions::Answers::kYes;
  EXPECT_EQ(Run(), report::kExitFailure);
  m = CheckMessage();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->buttons, ui::Buttons::kOk);
  EXPECT_NE(m->text.find("--yes 로는 이 질문에 답하지 않습니다"), std::string::npos);
  EXPECT_EQ(DatabaseFiles(), before);

  program.options.answers = ui::RunOptions::Answers::kAsk;
  ui.answers = {ui::Answer::kYes};
  EXPECT_EQ(Run(), report::kExitUpdated);
  StartAfresh();
  FillMaster(7);
  Deliver(d);
  EXPECT_EQ(Run(/*full_update=*/false), report::kExitUpdated);
  EXPECT_EQ(CheckMessage(), nullptr);
}

}  // namespace
