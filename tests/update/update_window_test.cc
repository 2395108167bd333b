/*
 * Tests the insurance price update window against an embedded pharmacy staged with a delivered
 * fixture, and in two cases against server stores. CountingUi wraps the view that FakeUi creates:
 * it forwards every setter and query, but only counts repaints, event runs and paint-only runs.
 * That lets tests bound how often the window redraws or takes input. Each test stages the
 * pharmacy, builds the window from WindowContext() and shows it through ShowAndClose, which leaves
 * start unpressed. It then calls the window's methods directly and reads the fake's recorded state
 * through `shown`. SleepingClock records pauses instead of waiting, so Pause can be checked
 * without real time passing.
 */
#include "update/update_window.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <numeric>

#include "database/open_databases.h"
#include "database/pharmacy_schema.h"
#include "db/engines.h"
#include "pharmacy_fixture.h"
#include "report/program_end.h"
#include "support/odbc_pairs.h"

namespace update {
namespace {

using testing_support::PharmacyTest;

// This text opens the message for a delivered file that yields no notice date. The embedded case
// adds a reason after "\r\n", while server mode shows this text alone.
const char kNoDateMessage[] = "약가파일 오류입니다.(고시적용일 실패 오류)";
const char kWarning[] =
    "초기약가 데이터 이거나 약가가 손상됐을 경우에만 체크하세요. 속도가 오래 걸립니다.";

// Counts the repaints and event runs of the fake update window.
class CountingUi : public testing_support::FakeUi {
 public:
  // Setters and queries reach the inner view, so the fake still records captions, labels and
  // closes. The three event and paint calls are only counted and never forwarded.
  class View : public ui::UpdateWindowView {
   public:
    View(std::unique_ptr<ui::UpdateWindowView> inner, CountingUi* owner)
        : inner_(std::move(inner)), owner_(owner) {}
    void SetCaption(const std::string& t) override { inner_->SetCaption(t); }
    void SetMessage(const std::string& t) override { inner_->SetMessage(t); }
    void SetMessage2(const std::string& t) override { inner_->SetMessage2(t); }
    void SetProgressLabel(const std::string& t) override { inner_->SetProgressLabel(t); }
    void SetRemainingTime(const std::string& t) override { inner_->SetRemainingTime(t); }
    void SetAnimationVisible(bool v) override { inner_->SetAnimationVisible(v); }
    void SetStartEnabled(bool e) override { inner_->SetStartEnabled(e); }
    void SetCloseEnabled(bool e) override { inner_->SetCloseEnabled(e); }
    bool close_enabled() const override { return inner_->close_enabled(); }
    bool full_update_checked() const override { return inner_->full_update_checked(); }
    void SetFullUpdateChecked(bool c) override { inner_->SetFullUpdateChecked(c); }
    void SetBusyPointer(bool b) override { inner_->SetBusyPointer(b); }
    void DrawProgress(int p, const std::string& c) override { inner_->DrawProgress(p, c); }
    void Repaint() override { ++owner_->repaints; }
    void ProcessEvents() override { ++owner_->event_runs; }
    // This is kept apart from event_runs so a test can show that a pause painted the window
    // without letting user input through.
    void ProcessEventsExceptInput() override { ++owner_->paint_runs; }
    void Run() override { inner_->Run(); }
    void Close() override { inner_->Close(); }

   private:
    std::unique_ptr<ui::UpdateWindowView> inner_;
    CountingUi* owner_;
  };

  // The window talks only to this wrapper, while FakeUi still builds and tracks its own view
  // behind it.
  std::unique_ptr<ui::UpdateWindowView> CreateUpdateWindow(ui::UpdateWindowEvents& e) override {
    return std::make_unique<View>(FakeUi::CreateUpdateWindow(e), this);
  }
  int repaints = 0;
  int event_runs = 0;
  int paint_runs = 0;
};

class UpdateWindowTest : public ::testing::Test, public PharmacyTest {
 protected:
  // This is set before any window is constructed, so every window in these tests gets a counting
  // view.
  UpdateWindowTest() { program.ui = &counting_ui; }

  // An embedded pharmacy staged with a delivered fixture, ready for the window.
  void StageEmbedded(const std::string& fixture) {
    CreatePharmacy();
    DeliverFixture(fixture);
    // The databases are opened only after the fixture is delivered, as start-up does; the
    // assertion stops the test if no store resulted.
    OpenDatabases();
    ASSERT_NE(program.store, nullptr);
  }

  // Shows the window, which the fake closes at once; returns the exit status.
  int ShowAndClose(frm보험약품갱신& window) {
    // With start unpressed, the fake runs the window and closes it at once, so a window that loads
    // normally ends as cancelled.
    counting_ui.press_start_on_run = false;
    return ShowStatus(window);
  }

  CountingUi counting_ui;
  // This names the same object as counting_ui, but through the base type, to read the fields the
  // fake records.
  testing_support::FakeUi& shown = counting_ui;
};

TEST_F(UpdateWindowTest, LoadReadsTheNoticeDateOfTheDeliveredFile) {
  StageEmbedded("price-small.MDB");
  frm보험약품갱신 window(WindowContext());
  EXPECT_EQ(ShowAndClose(window), report::kExitCancelled);
  const auto& state = *shown.window;
  EXPECT_TRUE(state.ran);
  EXPECT_EQ(window.notice_date(), "20261201");
  EXPECT_EQ(state.caption, "TX60  20261201 일자 보험약품 갱신");
  EXPECT_FALSE(state.animation_visible);
  EXPECT_EQ(state.messages.front(), "시작버튼을 누르세요.");
  EXPECT_EQ(state.message2, "");
  EXPECT_TRUE(shown.messages.empty());
}

// Without a notice date the window still opens with its message, which says why, and start stays
// refused: pressing it records nothing and changes nothing.
TEST_F(UpdateWindowTest, EmptyNoticeDateTableLeavesTheDateEmptyAndRefusesTheStart) {
  StageEmbedded("price-nodate.MDB");
  frm보험약품갱신 window(WindowContext());
  EXPECT_EQ(ShowAndClose(window), report::kExitCancelled);
  ASSERT_EQ(shown.messages.size(), 1u);
  // rfind at position 0 returning 0 means the message starts with the no-date text followed by a
  // line break.
  EXPECT_EQ(shown.messages[0].text.rfind(std::string(kNoDateMessage) + "\r\n", 0), 0u);
  EXPECT_NE(shown.messages[0].text.find("고시적용일이 없어 약가 갱신을 시작할 수 없습니다."),
            std::string::npos);
  EXPECT_EQ(shown.messages[0].icon, ui::Icon::kNone);
  EXPECT_EQ(window.notice_date(), "");
  EXPECT_EQ(shown.window->caption, "TX60   일자 보험약품 갱신");
  EXPECT_TRUE(shown.window->ran);
  EXPECT_FALSE(shown.window->start_enabled);

  // The database files are snapshotted here; equality after pressing start shows the refused start
  // wrote nothing.
  auto before = DatabaseFiles();
  frm보험약품갱신 started(WindowContext());
  counting_ui.press_start_on_run = true;
  EXPECT_EQ(ShowStatus(started), report::kExitFailure);
  EXPECT_EQ(DatabaseFiles(), before);
}

TEST_F(UpdateWindowTest, FullUpdateWarningOnTickingOnly) {
  StageEmbedded("price-small.MDB");
  program.options.full_update = true;  // --full ticks the box as a click would
  frm보험약품갱신 window(WindowContext());
  ShowAndClose(window);
  EXPECT_TRUE(window.full_update());
  ASSERT_EQ(shown.messages.size(), 1u);
  EXPECT_EQ(shown.messages[0].text, kWarning);
  EXPECT_EQ(shown.messages[0].title, "속도지연경고");
  EXPECT_EQ(shown.messages[0].icon, ui::Icon::kInformation);

  // Unticking, ticking and unticking again add exactly one warning, because only a change to
  // ticked warns.
  window.OnFullUpdateClicked(false);
  window.OnFullUpdateClicked(true);
  window.OnFullUpdateClicked(false);
  EXPECT_EQ(shown.messages.size(), 2u);
}

TEST_F(UpdateWindowTest, EscapeClosesOnlyWhileCloseIsEnabled) {
  StageEmbedded("price-small.MDB");
  frm보험약품갱신 window(WindowContext());
  ShowAndClose(window);
  window.view().SetCloseEnabled(false);
  const int closes = shown.window->closes;  // the close that ended Show()
  // The test treats 27 as Escape: it is ignored while close is disabled. Key 13 never closes, and
  // the close button closes regardless.
  window.OnKeyDown(27);
  EXPECT_EQ(shown.window->closes, closes);
  window.view().SetCloseEnabled(true);
  window.OnKeyDown(13);
  EXPECT_EQ(shown.window->closes, closes);
  window.OnKeyDown(27);
  EXPECT_EQ(shown.window->closes, closes + 1);
  window.OnCloseClicked();
  EXPECT_EQ(shown.window->closes, closes + 2);
}

TEST_F(UpdateWindowTest, StandardCodeCheck) {
  StageEmbedded("price-small.MDB");
  frm보험약품갱신 window(WindowContext());
  ShowAndClose(window);
  EXPECT_TRUE(window.StandardCodeCheck());
  EXPECT_GE(counting_ui.event_runs, 3);
}

TEST_F(UpdateWindowTest, MissingStandardCodesStopTheStartWithoutChanges) {
  CreatePharmacy();
  auto main_db = Open(kMain);
  // The rebuilt 사용약품 lacks 표준코드, so the check fails and the driver's "no such column" text ends
  // the shown message.
  ASSERT_TRUE(main_db->Execute("DROP TABLE \"사용약품\"").ok());
  ASSERT_TRUE(main_db->Execute("CREATE TABLE \"사용약품\" (\"상품코드\" TEXT)").ok());
  main_db.reset();
  DeliverFixture("price-small.MDB");
  OpenDatabases();
  auto before = DatabaseFiles();
  frm보험약품갱신 window(WindowContext());
  counting_ui.press_start_on_run = true;
  EXPECT_EQ(ShowStatus(window), report::kExitFailure);
  // Start was accepted and announced before the standard code check refused it.
  EXPECT_EQ(shown.window->messages.back(), "약가 갱신을 시작하겠습니다.");
  ASSERT_EQ(shown.messages.size(), 1u);
  EXPECT_EQ(
      shown.messages[0].text,
      "2010년 1월 1일 부터 적용되는 의약품표준코드 패치가 적용되어 있지 않습니다.\r\n\r\n"
      "최신의 타르넥사 버전을 설치한후 데이터패치를 통하여 표준코드를 갱신하시기 바랍니다.\r\n"
      "사용약품: no such column: t.표준코드");
  EXPECT_EQ(shown.messages[0].title, "표준코드갱신");
  EXPECT_EQ(shown.messages[0].icon, ui::Icon::kInformation);
  EXPECT_EQ(DatabaseFiles(), before);
}

TEST_F(UpdateWindowTest, StatusLabelsRepaintAtMostAboutThirtyTimesASecond) {
  StageEmbedded("price-small.MDB");
  frm보험약품갱신 window(WindowContext());
  ShowAndClose(window);
  counting_ui.repaints = 0;
  counting_ui.event_runs = 0;
  // Two hundred throttled updates arrive in quick succession. Each one sets the text, but repaints
  // and event runs stay at three or fewer.
  for (int i = 0; i < 200; ++i) {
    window.SetProgressLabel(std::to_string(i), /*throttled=*/true);
    window.DoEvents();
  }
  EXPECT_EQ(shown.window->progress_label, "199");  // the text itself is always set
  EXPECT_GE(counting_ui.repaints, 1);
  EXPECT_LE(counting_ui.repaints, 3);
  EXPECT_LE(counting_ui.event_runs, 3);
  counting_ui.repaints = 0;
  // Unthrottled messages repaint on every call: 5 calls give 5 repaints.
  for (int i = 0; i < 5; ++i) window.SetMessage("m");
  EXPECT_EQ(counting_ui.repaints, 5);

  // Progress takes the value by reference and rewrites it: 123456 becomes 1234, a hundredth with
  // the remainder dropped, and the bar draws that same value.
  int percent = 123456;
  window.Progress(percent, "상품");
  EXPECT_EQ(percent, 1234);
  EXPECT_EQ(shown.window->progress.back(), 1234);
  EXPECT_EQ(shown.window->progress_captions.back(), "상품");
}

// Records the pauses the window sleeps.
class SleepingClock : public testing_support::FixedClock {
 public:
  // Sleeps are only recorded, so a 300 ms pause costs no real time.
  void SleepMs(int ms) override { sleeps.push_back(ms); }
  std::vector<int> sleeps;
};

TEST_F(UpdateWindowTest, PauseKeepsItsLengthAndPaintsWithoutTakingInput) {
  StageEmbedded("price-small.MDB");
  SleepingClock sleeping;
  program.clock = &sleeping;
  frm보험약품갱신 window(WindowContext());
  ShowAndClose(window);
  counting_ui.event_runs = 0;
  // The 300 ms are split into sleeps of at most 20 ms that sum to 300, so there are at least 15
  // slices, each followed by a paint-only run.
  window.Pause(300);
  EXPECT_EQ(std::accumulate(sleeping.sleeps.begin(), sleeping.sleeps.end(), 0), 300);
  EXPECT_LE(*std::max_element(sleeping.sleeps.begin(), sleeping.sleeps.end()), 20);
  EXPECT_GE(counting_ui.paint_runs, 15);
  EXPECT_EQ(counting_ui.event_runs, 0);  // no user input reaches the run meanwhile
}

TEST_F(UpdateWindowTest, TimeEstimateAfterAFewBatchesAndTheEndStopsTheAnimation) {
  StageEmbedded("price-small.MDB");
  frm보험약품갱신 window(WindowContext());
  ShowAndClose(window);
  window.BeginRun();
  EXPECT_TRUE(shown.window->animation_visible);
  // The estimate needs three pauses after progress starts; with two it stays empty.
  window.Progress(0);
  window.Pause(0);
  window.Progress(10);
  window.Pause(0);
  EXPECT_EQ(shown.window->remaining_time, "");  // two batches say too little
  window.Pause(0);
  EXPECT_EQ(shown.window->remaining_time, "남은 시간 1분 미만");
  // A fresh start of the bar clears the estimate, so a new stage does not inherit the old one's
  // rate.
  window.Progress(0);  // a new run of the bar starts its own estimate
  EXPECT_EQ(shown.window->remaining_time, "");
  window.SetBusy(false);  // the run's last message is coming
  EXPECT_FALSE(shown.window->animation_visible);
  EXPECT_FALSE(shown.window->busy);
}

// Server mode opens the delivered file itself when the window loads. A file it cannot read ends
// the program before any data is touched.
TEST_F(UpdateWindowTest, ServerModeUnreadableDeliveredFileEnds) {
  // Each case leaves the delivered file in a different unreadable state, or leaves none.
  struct Case {
    const char* name;
    std::function<void(PharmacyTest&)> deliver;
  };
  const Case cases[] = {
      {"missing", [](PharmacyTest&) {}},
      {"empty", [](PharmacyTest& t) { t.DeliverBytes(""); }},
      {"not a database", [](PharmacyTest& t) { t.DeliverBytes(std::string(5000, 'x')); }},
      {"truncated",
       [](PharmacyTest& t) {
         t.DeliverFixture("price-small.MDB");
         std::filesystem::resize_file(t.tree.Host(kDelivered), 4096);
       }},
      {"no 고시적용일", [](PharmacyTest& t) { t.DeliverSqlite({}, false); }},
  };
  program.settings.database_kind = 1;
  // The server itself is never reached: the window reads the delivered file before any update.
  std::unique_ptr<db::Database> server;
  // This in-memory database stands in as the server store, and no case reaches it.
  ASSERT_TRUE(db::OpenSqlite(":memory:", true, &server).ok());
  program.store = database::MakeServerStore(std::move(server));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removing the file first makes sure no earlier case's file survives into this one.
    std::filesystem::remove(tree.Host(kDelivered));
    shown.messages.clear();
    c.deliver(*this);
    // The bytes are compared afterwards to show that loading the window left the delivered file as
    // it was.
    std::string bytes = FileBytes(kDelivered);
    frm보험약품갱신 window(WindowContext());
    EXPECT_EQ(ShowAndClose(window), report::kExitFailure);
    ASSERT_FALSE(shown.messages.empty());
    EXPECT_EQ(shown.messages[0].text, kNoDateMessage);
    EXPECT_EQ(FileBytes(kDelivered), bytes);
  }
}

// Server mode against the PostgreSQL the test script starts: a database of its own with the
// project's schema, reached through the settings as the program reads them.
TEST_F(UpdateWindowTest, ServerModeAgainstPostgreSql) {
  const char* connection = std::getenv("TX_PG_CONNECTION");
  // The test is skipped when no connection string is given, so the suite runs without a
  // PostgreSQL.
  if (connection == nullptr || *connection == '\0') GTEST_SKIP() << "TX_PG_CONNECTION not set";
  auto pairs = testing_support::OdbcPairs(connection);
  // The process id gives each run its own database name, so concurrent runs do not collide.
  const std::string database = "tx_window_" + std::to_string(::getpid());
  std::unique_ptr<db::Database> admin;
  ASSERT_TRUE(db::OpenOdbc(connection, &admin).ok());
  ASSERT_TRUE(admin->Execute("CREATE DATABASE " + database).ok());
  {
    std::string own = std::string(connection);
    // The Database= entry is rewritten to point at the new database. This relies on the entry
    // appearing literally with the name OdbcPairs parsed.
    own.replace(own.find("Database=" + pairs["database"]),
                std::string("Database=" + pairs["database"]).size(), "Database=" + database);
    std::unique_ptr<db::Database> setup;
    ASSERT_TRUE(db::OpenOdbc(own, &setup).ok());
    db::Status created = database::CreateServerPharmacy(*setup, database::SchemaOptions());
    ASSERT_TRUE(created.ok()) << created.ToString();
  }
  testing_support::UseServerSettings(pairs, database, &program.settings);
  DeliverFixture("price-small.MDB");

  OpenDatabases();
  ASSERT_NE(program.store, nullptr);
  frm보험약품갱신 window(WindowContext());
  EXPECT_EQ(ShowAndClose(window), report::kExitCancelled);
  EXPECT_EQ(window.notice_date(), "20261201");
  EXPECT_TRUE(window.StandardCodeCheck());
  // Dropping the column on the live server makes the same window's next check fail, showing the
  // check queries the server each time.
  ASSERT_TRUE(
      program.store->db().Execute("ALTER TABLE \"사용약품\" DROP COLUMN \"표준코드\"").ok());
  EXPECT_FALSE(window.StandardCodeCheck());

  // The store's connection is released before DROP DATABASE, since PostgreSQL refuses to drop a
  // database that still has open connections.
  program.store.reset();
  EXPECT_TRUE(admin->Execute("DROP DATABASE " + database).ok());
}

}  // namespace
}  // namespace update
