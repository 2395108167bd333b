// The result window under a real X server with a window manager, on the screen TX_SCREEN gives
// ("1366x768" when unset) and at the scale QT_SCALE_FACTOR gives: every cell's text fits its
// column, the window and its buttons fit on the screen, Enter closes, and an open button starts
// the opener once. Its screenshot goes to screenshots/ in the build folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableWidget>
#include <QUrl>
#include <cstdlib>
#include <memory>
#include <string>

#include "ui/qt/price_change_window.h"
#include "x_session.h"

namespace ui {
namespace {

using Kind = report::PriceChange::Kind;
constexpr report::Money kWon = 10000;

std::string Env(const char* name, const char* otherwise) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : otherwise;
}

// A large notice: many rows of every kind, the widest numbers a pharmacy meets, long names and a
// row that says what else changed.
report::PriceChanges LargeNotice() {
  report::PriceChanges c;
  c.notice_date = "20261201";
  for (int i = 0; i < 400; ++i) {
    report::PriceChange r;
    r.kind = i % 5 == 0 ? Kind::kRaised : i % 5 == 4 ? Kind::kAdded : Kind::kCut;
    r.product_code = "00000" + std::to_string(10000 + i);
    r.name = i % 7 == 0 ? "아모디핀베실산염·발사르탄·히드로클로로티아지드 복합정 10/160/25mg"
                        : "타이레놀정500mg";
    r.agency_code = "6419000" + std::to_string(10 + i % 90);
    r.standard_code = "88064190001" + std::to_string(10 + i % 90);
    r.old_price = (1234567 + i * 977) * kWon + 5000;
    r.new_price = r.kind == Kind::kCut ? r.old_price - (i + 1) * 1234 * kWon : r.old_price + kWon;
    r.effective = "20261201";
    r.old_benefit = r.new_benefit = "1";
    r.in_use = i % 2 == 0;
    r.stock = i % 3 == 0 ? 0 : 1234.5 + i;
    if (r.kind == Kind::kCut)
      r.difference = report::MoneyDifference(r.old_price, r.new_price, r.stock);
    c.cut_difference = report::AddMoney(c.cut_difference, r.difference);
    ++(r.kind == Kind::kRaised ? c.raised : r.kind == Kind::kCut ? c.cut : c.added);
    c.rows.push_back(r);
  }
  report::PriceChange other;
  other.kind = Kind::kOther;
  other.product_code = "0000099999";
  other.name = "세티리진정10mg";
  other.old_price = other.new_price = 90 * kWon;
  other.old_benefit = "1";
  other.new_benefit = "2";
  other.details = "상품명 세티리진염산염정 → 세티리진정10mg, 급여구분 1 → 2";
  c.rows.push_back(other);
  ++c.other;
  c.unchanged = 41234;
  c.workbook = "/tmp/약가변동_20261201_20261201-101500.xlsx";
  return c;
}

class PriceWindowOnScreen : public testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!x_.Start(&why, screen_)) GTEST_SKIP() << why;
    setenv("DISPLAY", x_.display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    static char name[] = "price_window_test";
    static int argc = 1;
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override { app_.reset(); }  // before the X server goes

  const std::string screen_ = Env("TX_SCREEN", "1366x768");
  const std::string scale_ = Env("QT_SCALE_FACTOR", "1");
  XSession x_;
  std::unique_ptr<QApplication> app_;
};

TEST_F(PriceWindowOnScreen, EveryCellFitsAndEnterCloses) {
  const report::PriceChanges changes = LargeNotice();
  int opened = 0;
  PriceChangeWindow window(changes, nullptr, [&opened](const QUrl&) { ++opened; });
  window.show();
  Settle(1000);  // mapped, placed by the window manager and painted

  // The window, its buttons above all, lies on the screen.
  const QRect screen = window.screen()->availableGeometry();
  EXPECT_TRUE(screen.contains(window.frameGeometry()))
      << "window " << window.frameGeometry().x() << "," << window.frameGeometry().y() << " "
      << window.frameGeometry().width() << "x" << window.frameGeometry().height();
  for (QPushButton* button : {window.open_book_button(), window.close_button()}) {
    EXPECT_TRUE(screen.contains(QRect(button->mapToGlobal(QPoint()), button->size())));
  }
  // Every cell's text fits its column in the font the table draws with.
  QTableWidget* table = window.table();
  const QFontMetrics metrics(table->font());
  const int margin = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
  int cut = 0;
  for (int row = 0; row < table->rowCount(); ++row) {
    for (int column = 0; column < table->columnCount(); ++column) {
      const QString text = table->item(row, column)->text();
      if (metrics.horizontalAdvance(text) + margin > table->columnWidth(column) && cut++ < 5) {
        ADD_FAILURE() << "cut: row " << row << ", column " << column << ": " << text.toStdString();
      }
    }
  }
  EXPECT_EQ(cut, 0);
  EXPECT_GT(table->viewport()->height(), 0) << "the table has no room";

  const std::string file = std::string(TX_BINARY_DIR "/screenshots/price_change_window_") +
                           screen_ + (scale_ == "1" ? "" : "_scale" + scale_);
  QDir().mkpath(TX_BINARY_DIR "/screenshots");
  const QPixmap shot = window.screen()->grabWindow(0);
  EXPECT_TRUE(shot.save(QString::fromStdString(file + ".png"))) << file;
  // The window alone, its frame included, as the documentation shows it.
  const QRect frame = window.frameGeometry().intersected(shot.rect());
  EXPECT_TRUE(shot.copy(frame).save(QString::fromStdString(file + "_window.png"))) << file;

  // Pressed again and again, the open button starts the opener once.
  for (int i = 0; i < 3; ++i) window.open_book_button()->click();
  EXPECT_EQ(opened, 1);
  // 닫기 has the focus, and a held Enter closes the window without opening anything.
  EXPECT_EQ(QApplication::focusWidget(), window.close_button());
  for (int i = 0; i < 20 && window.isVisible(); ++i) {
    QWidget* target =
        QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : &window;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString("\r"), i > 0);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QString("\r"), i > 0);
    QApplication::sendEvent(target, &release);
  }
  Settle(100);
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(window.result(), QDialog::Accepted);
  EXPECT_EQ(opened, 1);
}

}  // namespace
}  // namespace ui
