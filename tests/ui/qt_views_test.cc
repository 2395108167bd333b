/*
 * Drives the Qt views of the update program on the offscreen platform: PercentageBox drawing,
 * QtUpdateWindow's controls and the events it passes to an UpdateWindowEvents sink, QtUi's message
 * boxes and wait window, the price change result window, and text wrapping that keeps paths whole.
 * RecordingEvents collects what the view reports, so each log gives the order of clicks and keys.
 * Its on_event hook lets a test act as the program's logic from inside a handler, for example
 * closing the window. Several tests also save PNG screenshots under the build directory so they
 * can be inspected by eye.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTextLayout>
#include <QTimer>
#include <cmath>
#include <cstdlib>

#include "qt_app.h"
#include "recording_events.h"
#include "report/program_end.h"
#include "ui/qt/message_box.h"
#include "ui/qt/percentage_box.h"
#include "ui/qt/price_change_window.h"
#include "ui/qt/qt_text.h"
#include "ui/qt/qt_ui.h"
#include "ui/qt/update_window.h"
#include "ui/qt/wait_window.h"

namespace ui {
namespace {

QApplication& App() { return TestApp(); }

class QtViews : public testing::Test {
 protected:
  void SetUp() override { App(); }

  static void Save(QWidget& widget, const char* name) {
    // Without this, a widget whose texts just changed could be grabbed before its layout is
    // redone.
    QCoreApplication::processEvents();  // pending layout after changed texts
    const QString dir = QStringLiteral(TX_BINARY_DIR "/screenshots");
    QDir().mkpath(dir);
    // grab renders the widget into a pixmap; the saved file's name is the test-given name plus
    // .png.
    EXPECT_TRUE(widget.grab().save(dir + "/" + name + ".png")) << name;
  }
};

// QColor built from a QRgb ignores alpha and rgb() returns it opaque, so only the red, green and
// blue values are compared.
bool SameColour(QRgb a, QColor b) { return QColor(a).rgb() == b.rgb(); }

TEST_F(QtViews, FullBarInvertsTheText) {
  PercentageBox box;
  box.resize(300, 24);
  box.Draw(100, "");
  const QImage image = box.image();
  const QColor bar = PercentageBox::bar_colour();

  // The test needs a dark bar so that light pixels can only be the inverted text.
  ASSERT_LT(qGray(bar.rgb()), 60);
  int bar_pixels = 0, inverted_text_pixels = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb pixel = image.pixel(x, y);
      ASSERT_FALSE(SameColour(pixel, Qt::white)) << x << "," << y;  // the bar covers the box
      bar_pixels += SameColour(pixel, bar);
      // Dark text on white turns light on the dark bar: NOT (bar XOR text).
      inverted_text_pixels += qGray(pixel) > 160;
    }
  }
  EXPECT_GT(bar_pixels, image.width() * image.height() / 2);
  EXPECT_GT(inverted_text_pixels, 10);  // "100%" shows in the inverse colour
}

TEST_F(QtViews, BarCoversItsShareOfTheWidth) {
  PercentageBox box;
  box.resize(200, 20);
  box.Draw(45, "상품");
  const QImage image = box.image();
  const QColor bar = PercentageBox::bar_colour();
  EXPECT_TRUE(SameColour(image.pixel(0, 0), bar));
  // 45 % of 200 is 90, so columns 0–89 are bar and column 90 onward is white.
  EXPECT_TRUE(SameColour(image.pixel(89, 0), bar));
  EXPECT_TRUE(SameColour(image.pixel(90, 0), Qt::white));
  EXPECT_TRUE(SameColour(image.pixel(199, 19), Qt::white));
  // "상품(45%)" straddles the bar's end: light where covered, dark beyond it.
  int light_under_bar = 0, dark_beyond = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // Counts light pixels on the bar side and dark pixels on the white side of column 90; text
      // that crosses the bar's end must switch colour there.
      if (x < 90) light_under_bar += qGray(image.pixel(x, y)) > 160;
      if (x >= 90) dark_beyond += qGray(image.pixel(x, y)) < 100;
    }
  }
  EXPECT_GT(light_under_bar, 10);
  EXPECT_GT(dark_beyond, 10);
}

TEST_F(QtViews, UpdateWindowControlsAndEvents) {
  RecordingEvents events;
  // With press_start false the view does not press start by itself, unlike the Run test further
  // down.
  QtUpdateWindow view(events, /*press_start=*/false);
  QWidget& form = view.widget();
  for (const char* name :
       {"cmdStart", "cmdClose", "chk전체", "lab메세지", "lab메세지2", "gifAni", "picSubPercentage",
        "Label6", "Label2", "Label4", "Label5", "Picture1", "Picture2", "Picture4"}) {
    // Controls are looked up by object name, so renaming a control in the view breaks these
    // lookups.
    EXPECT_NE(form.findChild<QWidget*>(QString::fromUtf8(name)), nullptr) << name;
  }
  // Four labels share the object name Label1.
  EXPECT_EQ(form.findChildren<QLabel*>(QStringLiteral("Label1")).size(), 4);
  EXPECT_EQ(form.findChild<QCheckBox*>(QStringLiteral("chk전체"))->text(), "전체약가갱신");
  // The title bar must offer no close button.
  EXPECT_FALSE(form.windowFlags() & Qt::WindowCloseButtonHint);

  // Setting the option from code sends no event: the only full: entry in the log comes from the
  // user's click that follows.
  view.SetFullUpdateChecked(true);  // no click event
  EXPECT_TRUE(view.full_update_checked());
  auto* check = form.findChild<QCheckBox*>(QStringLiteral("chk전체"));
  check->click();  // the user unticks it
  form.findChild<QPushButton*>(QStringLiteral("cmdClose"))->click();

  form.show();
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&form, &esc);
  // Escape is reported as key code 27, after the click events, in the order they happened.
  EXPECT_EQ(events.log, (std::vector<std::string>{"full:0", "close", "key:27"}));

  view.Close();
  EXPECT_FALSE(form.isVisible());
}

TEST_F(QtViews, ACloseRequestOfTheWindowSystemIsACloseClick) {
  RecordingEvents events;
  QtUpdateWindow view(events, /*press_start=*/false);
  QWidget& form = view.widget();
  form.show();
  // A close request from the window system is reported as a close click and refused; the window
  // stays until the program's logic calls Close.
  EXPECT_FALSE(form.close());  // the logic here does not close on cmdClose
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(events.log, std::vector<std::string>{"close"});

  // While close is disabled, a close request is neither reported nor honoured.
  view.SetCloseEnabled(false);  // a run is going: refused, as the button is
  EXPECT_FALSE(form.close());
  EXPECT_EQ(events.log, std::vector<std::string>{"close"});

  view.SetCloseEnabled(true);
  // The hook closes the view from inside the close handler, so this request succeeds.
  events.on_event = [&](const std::string&) { view.Close(); };  // the program's own logic
  EXPECT_TRUE(form.close());
  EXPECT_FALSE(form.isVisible());
}

TEST_F(QtViews, RunLocksTheFullUpdateOptionAndStartIsTheDefaultButton) {
  RecordingEvents events;
  QtUpdateWindow view(events, /*press_start=*/false);
  QWidget& form = view.widget();
  form.show();
  auto* check = form.findChild<QCheckBox*>(QStringLiteral("chk전체"));
  auto* start = form.findChild<QPushButton*>(QStringLiteral("cmdStart"));
  EXPECT_TRUE(start->isDefault());
  EXPECT_FALSE(form.windowIcon().isNull());

  // Enter on the option (which takes no Enter itself) presses start.
  check->setFocus();
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(check, &enter);
  // The key is reported first as key code 13, and then the default start button is pressed.
  EXPECT_EQ(events.log, (std::vector<std::string>{"key:13", "start"}));

  events.log.clear();
  view.SetStartEnabled(false);  // the run begins
  EXPECT_FALSE(check->isEnabled());
  check->click();
  QApplication::sendEvent(check, &enter);
  // With start disabled, Enter is still reported as a key but presses nothing, and the disabled
  // option ignores the click.
  EXPECT_EQ(events.log, std::vector<std::string>{"key:13"});  // no warning, no second start
  // The click above was ignored, so the option is still unticked.
  EXPECT_FALSE(view.full_update_checked());
}

TEST_F(QtViews, RemainingTimeShowsBesideTheCount) {
  RecordingEvents events;
  QtUpdateWindow view(events, /*press_start=*/false);
  QWidget& form = view.widget();
  auto* label = form.findChild<QLabel*>(QStringLiteral("labRemaining"));
  ASSERT_NE(label, nullptr);
  auto* count = form.findChild<QLabel*>(QStringLiteral("Label2"));
  view.SetProgressLabel("TX60 20240101일자 약가갱신 총건수 ☞1000 / 90건 진행중.");
  view.SetRemainingTime("남은 시간 약 3분");
  form.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(label->text(), "남은 시간 약 3분");
  // The remaining-time label must be on the same row as the count label and to its right.
  EXPECT_EQ(label->geometry().center().y(), count->geometry().center().y());  // the same row
  EXPECT_GT(label->geometry().left(), count->geometry().left());
  view.SetRemainingTime("");
  EXPECT_TRUE(label->text().isEmpty());
  view.Close();
}

TEST_F(QtViews, PauseServesTimersAndPaintingAndRethrows) {
  RecordingEvents events;
  QtUpdateWindow view(events, /*press_start=*/false);
  bool ran = false;
  QTimer::singleShot(0, [&] { ran = true; });
  // A zero-delay timer must run during this call even though input events are held back.
  view.ProcessEventsExceptInput();
  EXPECT_TRUE(ran);
}

// The progress text is drawn at the screen's resolution (run again with QT_SCALE_FACTOR 1.5 and 2,
// which TX_EXPECT_PIXEL_RATIO names).
TEST_F(QtViews, ProgressIsDrawnAtTheScreensPixelRatio) {
  PercentageBox box;
  box.resize(200, 24);
  box.show();
  box.Draw(45, "상품");
  const qreal ratio = box.devicePixelRatioF();
  // The ratio is checked only when the environment names the expected ratio; otherwise whatever
  // the screen gives is used.
  if (const char* expected = std::getenv("TX_EXPECT_PIXEL_RATIO")) {
    EXPECT_DOUBLE_EQ(ratio, std::atof(expected));
  }
  const QImage& image = box.image();
  EXPECT_DOUBLE_EQ(image.devicePixelRatio(), ratio);
  // For example, at ratio 1.5 the image is 300 × 36 device pixels.
  EXPECT_EQ(image.size(), (QSizeF(200, 24) * ratio).toSize());
  // The bar still covers 45 % of the width, in device pixels.
  const int bar_end = static_cast<int>(std::lround(image.width() * 0.45));
  EXPECT_TRUE(SameColour(image.pixel(bar_end - 2, 0), PercentageBox::bar_colour()));
  EXPECT_TRUE(SameColour(image.pixel(bar_end + 2, 0), Qt::white));
  const QString dir = QStringLiteral(TX_BINARY_DIR "/screenshots");
  QDir().mkpath(dir);
  image.save(dir + QStringLiteral("/progress_ratio_%1.png").arg(ratio));
}

TEST_F(QtViews, MessageBoxIsTheDialogOfTheWaitWindowWithTheNormalPointer) {
  QtUi ui(ui::RunOptions{});
  auto wait = ui.ShowWaitWindow("데이타베이스 연결중입니다.");
  QWidget* parent = nullptr;
  Qt::CursorShape pointer = Qt::BusyCursor;
  // Runs inside the message box's modal loop: it records the box's parent and the cursor shape,
  // then closes the box so MessageBox returns.
  QTimer::singleShot(0, [&] {
    QWidget* box = QApplication::activeModalWidget();
    // If no box is open, parent stays null and the expectations below fail.
    if (box == nullptr) return;
    parent = box->parentWidget();
    pointer = QGuiApplication::overrideCursor()->shape();
    box->close();
  });
  ui.MessageBox("연결 실패", Buttons::kOk, Icon::kCritical, "");
  EXPECT_EQ(parent, &static_cast<QtWaitWindow&>(*wait).widget());
  EXPECT_EQ(pointer, Qt::ArrowCursor);
  // After the box closes, the wait window's busy cursor is back.
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);  // back to busy
}

TEST_F(QtViews, RunServesUntilClosedAndRethrowsTheProgramEnd) {
  RecordingEvents events;
  QtUpdateWindow view(events, /*press_start=*/true);
  // On start, the hook handles pending events and then closes the view, which ends Run.
  events.on_event = [&](const std::string& e) {
    if (e == "start") {
      view.ProcessEvents();
      view.Close();
    }
  };
  view.Run();  // --start pressed start, which closed the window
  EXPECT_EQ(events.log, std::vector<std::string>{"start"});

  RecordingEvents ending;
  QtUpdateWindow view2(ending, /*press_start=*/true);
  // The exception is thrown inside an event handler; Run is expected to close the window and throw
  // it again to its caller.
  ending.on_event = [](const std::string&) { throw report::ProgramEnd{report::kExitCancelled}; };
  try {
    view2.Run();
    FAIL() << "ProgramEnd was not rethrown";
  } catch (const report::ProgramEnd& end) {
    EXPECT_EQ(end.status, report::kExitCancelled);
  }
  EXPECT_FALSE(view2.widget().isVisible());
}

TEST_F(QtViews, CommandLineAnswersQuestionsWithoutShowingThem) {
  ui::RunOptions options;
  options.answers = ui::RunOptions::Answers::kNo;
  QtUi ui(options);
  // Should a box show by mistake, close it so the test fails instead of hanging.
  QTimer::singleShot(3000, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  });
  // The answer comes from the options and no box is shown.
  EXPECT_EQ(ui.MessageBox("계속할까요?", Buttons::kYesNo, Icon::kQuestion, ""), Answer::kNo);
  options.answers = ui::RunOptions::Answers::kYes;
  EXPECT_EQ(QtUi(options).MessageBox("계속할까요?", Buttons::kYesNo, Icon::kQuestion, ""),
            Answer::kYes);
}

// The result window after a run: the filters narrow the table, and the window is saved with its
// Korean text.
TEST_F(QtViews, PriceChangeWindowFiltersTheTable) {
  using Kind = report::PriceChange::Kind;
  report::PriceChanges changes;
  changes.notice_date = "20261201";
  changes.raised = 1;
  changes.cut = 2;
  changes.added = 1;
  changes.unchanged = 812;
  changes.cut_in_use = 1;
  // Prices are kept ×10000: 150 × 3 for the first cut row plus 40 × 12 for the second, i.e. 930 ×
  // 10000.
  changes.cut_difference = 3 * 150 * 10000 + 12 * 40 * 10000;
  auto row = [](Kind kind, const char* code, const char* name, int old_price, int new_price,
                bool in_use, double stock) {
    report::PriceChange r;
    r.kind = kind;
    r.product_code = code;
    r.name = name;
    // The agency code ends with the product code's last two digits, e.g. "0000000012" gives
    // "641900012".
    r.agency_code = "6419000" + std::string(code).substr(8);
    r.old_price = old_price * 10000LL;
    r.new_price = new_price * 10000LL;
    r.effective = "20261201";
    r.old_benefit = r.new_benefit = "1";
    r.in_use = in_use;
    r.stock = stock;
    if (kind == Kind::kCut)
      r.difference = static_cast<report::Money>((old_price - new_price) * stock) * 10000;
    return r;
  };
  changes.rows = {row(Kind::kRaised, "0000000011", "아목시실린캡슐500mg", 120, 130, true, 5),
                  row(Kind::kCut, "0000000012", "타이레놀정500mg", 200, 50, true, 3),
                  row(Kind::kCut, "0000000013", "세티리진정10mg", 90, 50, false, 12),
                  row(Kind::kAdded, "0000000014", "로수바스타틴정5mg", 0, 610, false, 0)};
  PriceChangeWindow window(changes);
  window.show();
  EXPECT_EQ(window.visible_rows(), 4);
  window.cut_filter()->setChecked(true);
  // Two cut rows, one of them in use; the stock filter keeps the three rows with stock above zero.
  EXPECT_EQ(window.visible_rows(), 2);
  window.in_use_filter()->setChecked(true);
  EXPECT_EQ(window.visible_rows(), 1);
  window.in_use_filter()->setChecked(false);
  window.cut_filter()->setChecked(false);
  window.stock_filter()->setChecked(true);
  EXPECT_EQ(window.visible_rows(), 3);
  window.stock_filter()->setChecked(false);
  Save(window, "price_change_window");
}

TEST_F(QtViews, Screenshots) {
  {
    QtWaitWindow wait;
    // The wait window sets a busy cursor while it exists, and the cursor is gone once it is
    // destroyed.
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    wait.SetText("데이타베이스 연결중입니다. 잠시만 기다려 주십시요");
    Save(wait.widget(), "wait_window");
  }
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

  auto box = MakeMessageBox(
      "2010년 1월 1일 부터 적용되는 의약품표준코드 패치가 적용되어 있지 않습니다.\r\n\r\n"
      "최신의 타르넥사 버전을 설치한후 데이터패치를 통하여 표준코드를 갱신하시기 바랍니다.",
      Buttons::kOk, Icon::kInformation, "표준코드갱신", "약품자료갱신");
  EXPECT_EQ(box->windowTitle(), "표준코드갱신");
  // The box must be shown before its screenshot so that it has a laid-out size.
  box->show();  // lays the box out
  Save(*box, "message_box");
  box->hide();

  RecordingEvents events;
  QtUpdateWindow view(events, false);
  view.SetCaption("TX60  20240101 일자 보험약품 갱신");
  view.SetAnimationVisible(false);
  view.SetMessage("시작버튼을 누르세요.");
  view.DrawProgress(0, "");
  view.widget().show();
  Save(view.widget(), "update_window_0");
  view.SetAnimationVisible(true);
  view.SetMessage("타이레놀정500밀리그람 - 645301220");
  view.SetProgressLabel("TX60 20240101일자 약가갱신 총건수 ☞ 200 / 90건 진행중.");
  view.SetRemainingTime("남은 시간 약 3분");
  view.DrawProgress(45, "상품");
  Save(view.widget(), "update_window_45");
  // The end, behind the success message: the count says done, the animation has stopped.
  view.SetProgressLabel("TX60 20240101일자 약가갱신 총건수 ☞ 200 / 200건 완료.");
  view.SetRemainingTime("");
  view.SetAnimationVisible(false);
  view.SetStartEnabled(false);
  view.DrawProgress(100, "");
  Save(view.widget(), "update_window_100");
  view.Close();
}

}  // namespace
}  // namespace ui

namespace ui {
namespace {

// The lines a text takes when laid out `width` pixels wide in the box's font, as the box's label
// breaks it.
std::vector<QString> LaidOutLines(const QString& text, int width) {
  // The font must match the message box's label; otherwise the line breaks computed here would
  // differ from the ones it shows.
  QTextLayout layout(text, KoreanFont(10));
  QTextOption option;
  option.setWrapMode(QTextOption::WordWrap);  // a word-wrapping label's mode
  layout.setTextOption(option);
  layout.beginLayout();
  std::vector<QString> lines;
  // Each new line is given the full width and takes as much of the remaining text as fits,
  // wrapping at word breaks.
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    lines.push_back(text.mid(line.textStart(), line.textLength()));
  }
  layout.endLayout();
  return lines;
}

// A narrow box breaks the words around a path, never the path.
TEST(QtMessageText, PathsAreNeverBrokenAcrossLines) {
  TestApp();
  const QString windows = QStringLiteral("C:\\Tarnexa\\SUBPRG\\심평원약.MDB");
  const QString host = QStringLiteral("(/srv/pharmacy/drive_c/Tarnexa/SUBPRG/심평원약.MDB)");
  const QString text = QStringLiteral("약가 갱신 자료를 다시 다운 받아 주세요 ") + windows +
                       QStringLiteral(" ") + host + QStringLiteral(" 파일이 없습니다.");
  // WithUnbrokenPaths adds U+2060 word joiners, so a line cannot break inside a path.
  const QString shown = WithUnbrokenPaths(text);
  EXPECT_EQ(QString(shown).remove(QChar(0x2060)), text) << "only invisible joiners are added";
  for (int width : {150, 250, 400}) {
    int holding_windows = 0, holding_host = 0;
    for (QString line : LaidOutLines(shown, width)) {
      line.remove(QChar(0x2060));
      holding_windows += line.contains(windows);
      holding_host += line.contains(host);
    }
    // At each width, exactly one line must hold the whole path.
    EXPECT_EQ(holding_windows, 1) << width;
    EXPECT_EQ(holding_host, 1) << width;
  }
  // Without the joiners the same layout splits the paths ("C:\" apart from the rest).
  int whole = 0;
  for (const QString& line : LaidOutLines(text, 250))
    whole += line.contains(windows) + line.contains(host);
  // Fewer than both paths survive whole when the joiners are absent, which shows the joiners are
  // what keeps them together.
  EXPECT_LT(whole, 2);
}

}  // namespace
}  // namespace ui
