// The note of an unfinished synchronisation, and runs of the embedded store that take up an
// interrupted synchronisation where its last batch ended.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "database/open_databases.h"
#include "db/column_values.h"
#include "db/dialects.h"
#include "db/engines.h"
#include "pharmacy_fixture.h"
#include "records/price_master_columns.h"
#include "report/program_end.h"
#include "update/pending_sync.h"
#include "update/update_window.h"

namespace {

using testing_support::PharmacyTest;
using update::PendingSync;
using update::ResumePoint;

constexpr char kNotice[] = "20261201";
constexpr char kNote[] = "C:\\Tarnexa\\DB\\약가갱신미완료.txt";

ResumePoint SomePoint() {
  ResumePoint p;
  p.notice_date = kNotice;
  p.full_update = false;
  p.total = 610;
  p.rows_done = 299;
  p.previous_standard = "8806 000\n01";  // any bytes survive the note
  p.first_new_code = 1234;
  p.next_code = 1300;
  p.joined_ends = {{"0000000007", "20261130"}, {"0000000008", std::nullopt}, {"0000000009", ""}};
  return p;
}

// A run's counts, as the summary line gives them.
std::string Counts(const report::PriceChanges& c) {
  return std::to_string(c.raised) + " " + std::to_string(c.cut) + " " + std::to_string(c.other) +
         " " + std::to_string(c.added) + " " + std::to_string(c.unchanged) + " " +
         std::to_string(c.dropped) + " " + report::MoneyText(c.cut_difference);
}

class NoteTest : public ::testing::Test {
 protected:
  testing_support::SuiteTree tree;
  PendingSync note{tree.Host(kNote)};

  void SetUp() override { std::filesystem::create_directories(tree.Host("C:\\Tarnexa\\DB")); }
  std::optional<ResumePoint> Resume(const std::string& notice = kNotice, bool full = false,
                                    double previous = 20241201) {
    return note.ReadResume(notice, full, previous);
  }
};

TEST_F(NoteTest, ResumePointComesBackOnlyForTheSameNoticeFlagAndPreviousDate) {
  const ResumePoint point = SomePoint();
  ASSERT_TRUE(note.Write(20241201, &point).ok());
  EXPECT_EQ(note.Read(), 20241201);
  EXPECT_EQ(Resume(), point);
  EXPECT_EQ(Resume("20261101"), std::nullopt);
  EXPECT_EQ(Resume(kNotice, /*full=*/true), std::nullopt);
  EXPECT_EQ(Resume(kNotice, false, 20261201), std::nullopt);

  ASSERT_TRUE(note.WriteProgress(20241201, point).ok());
  EXPECT_EQ(Resume(), point);
  ASSERT_TRUE(note.Write(20241201).ok());  // the previous date alone
  EXPECT_EQ(note.Read(), 20241201);
  EXPECT_EQ(Resume(), std::nullopt);
  note.Clear();
  EXPECT_EQ(note.Read(), std::nullopt);
  EXPECT_EQ(Resume(), std::nullopt);
}

// Progress is written over the note in place: a shorter point leaves nothing of the longer one
// behind, and a point larger than a page still comes back whole.
TEST_F(NoteTest, ProgressOverALongerOrShorterNoteReadsBackExactly) {
  ResumePoint many = SomePoint();
  for (int i = 0; i < 200; ++i) many.joined_ends[std::to_string(100000 + i)] = "20261231";
  const ResumePoint few = SomePoint();
  ASSERT_TRUE(note.WriteProgress(20241201, many).ok());
  EXPECT_EQ(Resume(), many);
  ASSERT_TRUE(note.WriteProgress(20241201, few).ok());
  EXPECT_EQ(Resume(), few);
  ResumePoint other = few;
  other.rows_done = 7;
  ASSERT_TRUE(note.WriteProgress(20241201, other).ok());
  EXPECT_EQ(Resume(), other);
  ASSERT_TRUE(note.WriteProgress(20241201, many).ok());
  EXPECT_EQ(Resume(), many);
}

// Every cut of a note and a few damaged lines: the point is either whole or absent, and the
// previous date is read only from a complete first line.
TEST_F(NoteTest, CutOrDamagedNoteGivesNoResumePoint) {
  const ResumePoint point = SomePoint();
  ASSERT_TRUE(note.Write(20241201, &point).ok());
  const std::string whole = tree.ReadFile(kNote);
  for (size_t size = 0; size < whole.size(); ++size) {
    tree.WriteFile(kNote, whole.substr(0, size));
    SCOPED_TRACE("cut at " + std::to_string(size));
    EXPECT_EQ(Resume(), std::nullopt);
    EXPECT_EQ(note.Read(), size < 9 ? std::nullopt : std::optional<double>(20241201));
  }
  const std::vector<std::pair<std::string, std::string>> damages = {
      {"done 299", "done 611"},                // more rows than the selection
      {"done 299", "done -1"},                 //
      {"total 610", "total 61O"},              //
      {"full 0", "full 2"},                    //
      {"first-code 1234", "first-code 1301"},  // above the next code
      {"notice x", "notice y"},                //
      {"joined x30", "joined x3"},             // odd hex
      {"joined x30", "joined xZZ"},            //
      {"\nend\n", "\nend\nextra\n"},           //
      {"\nend\n", "\n"},                       //
      {"resume\n", "resume\nresume\n"},        //
  };
  for (const auto& [from, to] : damages) {
    std::string text = whole;
    ASSERT_NE(text.find(from), std::string::npos) << from;
    text.replace(text.find(from), from.size(), to);
    tree.WriteFile(kNote, text);
    SCOPED_TRACE(to);
    EXPECT_EQ(Resume(), std::nullopt);
    EXPECT_EQ(note.Read(), 20241201);
  }
  for (const std::string& garbage : {std::string("\x00\x01garbage\n", 10), std::string("abc\n"),
                                     std::string("-5\n"), std::string("20241201x\n")}) {
    tree.WriteFile(kNote, garbage);
    EXPECT_EQ(note.Read(), std::nullopt);
    EXPECT_EQ(Resume(), std::nullopt);
  }
}

// The program stopped where a kill would stop it: at a pause, right after a batch was committed.
struct Killed {};

class KillingClock : public testing_support::FixedClock {
 public:
  explicit KillingClock(int pauses) : pauses_left_(pauses) {}
  void SleepMs(int) override {
    if (--pauses_left_ == 0) throw Killed{};
  }

 private:
  int pauses_left_;
};

struct Row {
  std::string standard;
  int start, end;
  double upper;
};

// 610 price rows, in the order the synchronisation takes them (standard codes descending), built
// around the two batch ends a kill can follow (rows 299 and 599):
//  - rows 1-2: a code with two periods and no product: the run adds its product from the first;
//  - rows 299-300: product 0000000100 with a past period and a period that starts after the notice
//    (the national list has no period that ends before it starts: the checks before a run refuse
//    such a file);
//  - rows 599-600: a code with two periods and no product, cut by the batch end;
//  - every other row a code of its own, with a product (in use for every third) or without.
std::vector<Row> Rows() {
  std::vector<Row> rows;
  int code = 9999;
  auto next = [&code] { return "88060000" + std::to_string(code--); };
  auto filler = [&](int count) {
    for (int i = 0; i < count; ++i) rows.push_back({next(), 20240101, 99991231, 100.0 + i});
  };
  const std::string first = next();
  rows.push_back({first, 20240101, 20261130, 10});
  rows.push_back({first, 20261201, 99991231, 11});
  filler(296);
  const std::string cut = next();
  rows.push_back({cut, 20240101, 20261130, 20});
  rows.push_back({cut, 20270101, 20271231, 21});
  filler(298);
  const std::string added = next();
  rows.push_back({added, 20240101, 99991231, 30});
  rows.push_back({added, 20270101, 99991231, 31});
  filler(10);
  return rows;
}

class ResumeRunTest : public ::testing::Test {
 protected:
  // A pharmacy with the delivered rows and its products.
  struct Pharmacy : PharmacyTest {
    Pharmacy() {
      CreatePharmacy();
      Deliver();
      AddProducts();
    }

    void Deliver() {
      std::unique_ptr<db::Database> file;
      ASSERT_TRUE(db::OpenSqlite(tree.Host(kDelivered), true, &file).ok());
      ASSERT_TRUE(file->Execute("CREATE TABLE \"DBF심평원약\" (" +
                                db::QuotedList(db::SqliteDialect(),
                                               db::NamesOf(records::PriceMasterColumns())) +
                                ")")
                      .ok());
      ASSERT_TRUE(file->Begin().ok());
      int n = 0;
      for (const Row& r : Rows()) {
        ASSERT_TRUE(file->Execute("INSERT INTO \"DBF심평원약\" (코드, 적용시작일, 적용종료일, "
                                  "약품명, 상한가, 급여구분, 고시적용일, 표준코드) "
                                  "VALUES (?, ?, ?, ?, ?, '1', ?, ?)",
                                  {std::to_string(++n), r.start, r.end, "약품" + std::to_string(n),
                                   r.upper, std::stoi(kNotice), r.standard})
                        .ok());
      }
      ASSERT_TRUE(file->Commit().ok());
      ASSERT_TRUE(file->Execute("CREATE TABLE \"고시적용일\" (\"고시적용일\" TEXT)").ok());
      ASSERT_TRUE(file->Execute("INSERT INTO \"고시적용일\" VALUES (?)", {kNotice}).ok());
    }

    void AddProducts() {
      auto refer = Open(kRefer);
      auto main = Open(kMain);
      const std::vector<Row> rows = Rows();
      for (size_t i = 0; i < rows.size(); ++i) {
        const bool cut = i == 298;  // row 300 has the same standard code
        if (!cut && (i < 2 || i == 299 || i >= 598 || i % 2 == 0)) continue;
        const std::string code = cut ? "0000000100" : records_code(i);
        const int in_use = cut || i % 3 == 0 ? 1 : 0;
        for (db::Database* d : {refer.get(), main.get()}) {
          if (d == main.get() && in_use == 0) continue;
          ASSERT_TRUE(d->Execute(std::string("INSERT INTO ") +
                                     (d == refer.get() ? "상품" : "사용약품") +
                                     " (상품코드, 상품명, 표준코드, 사용구분, 기준일자2, 약가1) "
                                     "VALUES (?, '옛이름', ?, ?, '20231231', 1)",
                                 {code, rows[i].standard, in_use})
                          .ok());
        }
      }
    }
    static std::string records_code(size_t i) {
      std::string digits = std::to_string(1000 + i);
      return std::string(10 - digits.size(), '0') + digits;
    }

    // Presses start; the exit status, or kKilled when the clock killed the run.
    static constexpr int kKilled = -2;
    int Run() {
      ui.full_update_on_run = false;
      try {
        return StartUpdate(window);
      } catch (const Killed&) {
        window.reset();
        program.store.reset();
        return kKilled;
      }
    }

    std::vector<std::string> Table(const std::string& windows_path, const std::string& table) {
      auto d = Open(windows_path);
      std::unique_ptr<db::Recordset> rs;
      EXPECT_TRUE(d->Query("SELECT * FROM " + table + " ORDER BY 상품코드", &rs).ok());
      std::vector<std::string> out;
      for (; rs != nullptr && !rs->eof(); rs->MoveNext()) {
        std::string line;
        for (int i = 0; i < rs->column_count(); ++i) {
          line += (i ? "|" : "") + (rs->field(i).is_null() ? "NULL" : rs->field(i).AsText());
        }
        out.push_back(line);
      }
      return out;
    }
    std::unique_ptr<update::frm보험약품갱신> window;
  };

  void ExpectSameProducts(Pharmacy& actual, Pharmacy& expected) {
    EXPECT_EQ(actual.Table(PharmacyTest::kRefer, "상품"),
              expected.Table(PharmacyTest::kRefer, "상품"));
    EXPECT_EQ(actual.Table(PharmacyTest::kMain, "사용약품"),
              expected.Table(PharmacyTest::kMain, "사용약품"));
  }
};

// Killed after the first batch, then again after the first batch of the second run, the third run
// ends with every product and in-use row exactly as one uninterrupted run leaves them, codes
// included.
TEST_F(ResumeRunTest, RunsKilledAfterCommittedBatchesEndLikeOneRun) {
  Pharmacy whole;
  ASSERT_EQ(whole.Run(), report::kExitUpdated);

  Pharmacy killed;
  KillingClock first_kill(1), second_kill(1);
  killed.program.clock = &first_kill;
  ASSERT_EQ(killed.Run(), Pharmacy::kKilled);
  ASSERT_TRUE(killed.tree.Exists(kNote));
  PendingSync note(killed.tree.Host(kNote));
  std::optional<ResumePoint> point = note.ReadResume(kNotice, false, 20041231);
  ASSERT_TRUE(point.has_value());
  EXPECT_EQ(point->rows_done, 299);

  killed.program.clock = &second_kill;
  ASSERT_EQ(killed.Run(), Pharmacy::kKilled);
  point = note.ReadResume(kNotice, false, 20041231);
  ASSERT_TRUE(point.has_value());
  EXPECT_EQ(point->rows_done, 599);

  killed.program.clock = &killed.clock;
  ASSERT_EQ(killed.Run(), report::kExitUpdated);
  EXPECT_TRUE(killed.window->summary().completed);
  EXPECT_FALSE(killed.tree.Exists(kNote));
  EXPECT_FALSE(std::filesystem::exists(note.products_before_path()));
  ExpectSameProducts(killed, whole);
  // The run that completes the notice counts all of it, as the uninterrupted run does.
  const report::PriceChanges& all = whole.window->summary().changes;
  ASSERT_GT(all.changed() + all.added, 0);
  EXPECT_EQ(Counts(killed.window->summary().changes), Counts(all));
}

// A point that does not fit the run is not used: the run goes through every row again (and the
// products it added before stay as they are).
TEST_F(ResumeRunTest, PointOfAnotherRunIsNotUsed) {
  Pharmacy whole;
  ASSERT_EQ(whole.Run(), report::kExitUpdated);
  const size_t products = whole.Table(PharmacyTest::kRefer, "상품").size();

  struct Case {
    const char* what;
    void (*change)(ResumePoint*);
  };
  const Case cases[] = {
      {"another notice", [](ResumePoint* p) { p->notice_date = "20261101"; }},
      {"the full update", [](ResumePoint* p) { p->full_update = true; }},
      {"another selection", [](ResumePoint* p) { p->total = 611; }},
      {"products added since",
       [](ResumePoint* p) {
         p->first_new_code -= 1;
         p->next_code -= 1;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pharmacy pharmacy;
    // What a run killed after its first batch would have noted, but changed.
    ResumePoint point;
    point.notice_date = kNotice;
    point.total = 610;
    point.rows_done = 299;
    point.previous_standard = Rows()[298].standard;
    point.first_new_code = 1598;  // the next code after the stored ones, as the run found it
    point.next_code = 1598;
    c.change(&point);
    ASSERT_TRUE(PendingSync(pharmacy.tree.Host(kNote)).Write(20041231, &point).ok());
    ASSERT_EQ(pharmacy.Run(), report::kExitUpdated);
    EXPECT_TRUE(pharmacy.window->summary().completed);
    EXPECT_EQ(pharmacy.Table(PharmacyTest::kRefer, "상품").size(), products);
    ExpectSameProducts(pharmacy, whole);
  }
}

// A clock whose pauses are real, so that another program can take the lock between batches.
class PausingClock : public testing_support::FixedClock {
 public:
  void SleepMs(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

// Another program with its own connection: once the run has committed its first batch, it holds
// the reference database's write lock for `hold` and lets go.
class LockHolder {
 public:
  LockHolder(PharmacyTest& pharmacy, std::chrono::milliseconds hold)
      : thread_([this, &pharmacy, hold] {
          const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
          while (pharmacy.tree.ReadFile(kNote).find("\nresume\n") == std::string::npos) {
            if (std::chrono::steady_clock::now() > give_up) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
          }
          std::unique_ptr<db::Database> other;
          if (!db::OpenSqlite(pharmacy.tree.Host(PharmacyTest::kRefer), false, &other).ok() ||
              !other->Execute("BEGIN EXCLUSIVE").ok()) {
            return;
          }
          held_ = true;
          std::this_thread::sleep_for(hold);
          other->Execute("COMMIT");
        }) {}
  // Waits until the lock has been let go; true when it was held at all.
  bool Join() {
    thread_.join();
    return held_;
  }

 private:
  bool held_ = false;
  std::thread thread_;
};

bool ShowedTheWait(const PharmacyTest& pharmacy) {
  const std::vector<std::string>& labels = pharmacy.ui.window->labels;
  return std::any_of(labels.begin(), labels.end(), [](const std::string& label) {
    return label.rfind("다른 프로그램이 약가 자료를 사용중입니다. 기다리는 중 ☞ ", 0) == 0;
  });
}

// Another program holds the write lock for longer than a batch: the run waits for it, shows the
// wait, and ends as an uninterrupted run.
TEST_F(ResumeRunTest, LockHeldByAnotherProgramIsWaitedFor) {
  Pharmacy whole;
  ASSERT_EQ(whole.Run(), report::kExitUpdated);

  Pharmacy locked;
  PausingClock clock;
  locked.program.clock = &clock;
  locked.program.options.answers = ui::RunOptions::Answers::kYes;
  LockHolder holder(locked, std::chrono::milliseconds(2000));
  EXPECT_EQ(locked.Run(), report::kExitUpdated);
  ASSERT_TRUE(holder.Join());
  EXPECT_TRUE(ShowedTheWait(locked));
  EXPECT_EQ(locked.window->summary().rows_failed, 0);
  EXPECT_FALSE(locked.tree.Exists(kNote));
  ExpectSameProducts(locked, whole);
}

// Held for longer than the run waits, the lock stops the unattended run before any row is given
// up: status 1, the note kept at the last batch, and the next run completes the work.
TEST_F(ResumeRunTest, LockHeldLongerThanTheWaitStopsTheRun) {
  Pharmacy whole;
  ASSERT_EQ(whole.Run(), report::kExitUpdated);

  Pharmacy locked;
  PausingClock clock;
  locked.program.clock = &clock;
  locked.program.options.answers = ui::RunOptions::Answers::kYes;
  locked.program.update_options.lock_wait_ms = 500;
  LockHolder holder(locked, std::chrono::milliseconds(2500));
  EXPECT_EQ(locked.Run(), report::kExitFailure);
  ASSERT_TRUE(holder.Join());
  EXPECT_TRUE(ShowedTheWait(locked));
  EXPECT_NE(locked.ui.MessageTexts().back().find("database is locked"), std::string::npos)
      << locked.ui.MessageTexts().back();
  std::optional<ResumePoint> point =
      PendingSync(locked.tree.Host(kNote)).ReadResume(kNotice, false, 20041231);
  ASSERT_TRUE(point.has_value());
  EXPECT_EQ(point->rows_done, 299);

  locked.window.reset();
  ASSERT_EQ(locked.Run(), report::kExitUpdated);
  EXPECT_FALSE(locked.tree.Exists(kNote));
  ExpectSameProducts(locked, whole);
}

std::string JournalMode(PharmacyTest& pharmacy, const std::string& windows_path) {
  std::unique_ptr<db::Recordset> rs;
  std::unique_ptr<db::Database> d = pharmacy.Open(windows_path);
  EXPECT_TRUE(d->Query("PRAGMA journal_mode", &rs).ok());
  return rs->field(0).AsText();
}

// A run killed during the synchronisation leaves both files in the write-ahead log (the one mode
// a file keeps after its connections close), with the note of their own modes; the next run
// returns each to its own mode.
TEST_F(ResumeRunTest, FilesLeftInTheLogReturnToTheirOwnMode) {
  Pharmacy pharmacy;
  ASSERT_EQ(JournalMode(pharmacy, PharmacyTest::kMain), "delete");
  for (const char* file : {PharmacyTest::kMain, PharmacyTest::kRefer}) {
    std::unique_ptr<db::Recordset> rs;
    ASSERT_TRUE(pharmacy.Open(file)->Query("PRAGMA journal_mode = WAL", &rs).ok());
  }
  ASSERT_EQ(JournalMode(pharmacy, PharmacyTest::kRefer), "wal");
  PendingSync note(pharmacy.tree.Host(kNote));
  note.KeepJournalModes({{"datMain", "delete"}, {"datRefer", "delete"}});
  ASSERT_TRUE(note.Write(20041231).ok());
  EXPECT_EQ(note.ReadJournalModes(), note.journal_modes());

  ASSERT_EQ(pharmacy.Run(), report::kExitUpdated);
  pharmacy.window.reset();
  pharmacy.program.store.reset();
  EXPECT_EQ(JournalMode(pharmacy, PharmacyTest::kMain), "delete");
  EXPECT_EQ(JournalMode(pharmacy, PharmacyTest::kRefer), "delete");
  EXPECT_FALSE(pharmacy.tree.Exists(kNote));
}

}  // namespace
