/*
 * Checks the Qt control helpers by driving real widgets and reading back what they show:
 * CtPicProgress drawing into a PercentageBox, CtLockColorChange and CtFocusOn recolouring widgets,
 * Ct해당컨트롤만활성화 acting on one member of a group, and the translucency and rounded-corner helpers.
 * Each test builds its widgets on the stack, calls a helper, then checks pixels, palettes, flags
 * or window masks. The progress checks sort pixels by colour with Count, so they rely on
 * PercentageBox::bar_colour and on white being the unfilled background.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "qt_app.h"
#include "ui/qt/kvo_controls.h"
#include "ui/qt/percentage_box.h"

namespace ui {
namespace {

class QtControls : public testing::Test {
 protected:
  // TestApp is called only so that an application object exists before any widget is built.
  void SetUp() override { TestApp(); }
};

QColor Text(const QWidget& widget) { return widget.palette().color(QPalette::Text); }

// Pixels of a box drawn by CtPicProgress: how many are the bar colour, how many white.
struct Census {
  int bar = 0;
  int white = 0;
  // Dark pixels exclude the bar colour, so a dark bar never counts as text.
  int dark = 0;  // text on white
};

Census Count(const QImage& image) {
  Census census;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor pixel(image.pixel(x, y));
      census.bar += pixel.rgb() == PercentageBox::bar_colour().rgb();
      census.white += pixel.rgb() == QColor(Qt::white).rgb();
      // The bar-colour exclusion matters because the bar itself is dark: without it, every bar
      // pixel would also be counted as text.
      census.dark += qGray(pixel.rgb()) < 100 && pixel.rgb() != PercentageBox::bar_colour().rgb();
    }
  }
  return census;
}

TEST_F(QtControls, PicProgressPaintsWithTheUpdateWindowsPainter) {
  PercentageBox box;
  box.resize(200, 24);
  // 4800 pixels in all; at 25 % the bar should take 50 columns × 24 rows = 1200 of them and white
  // the other 3600.
  const int area = 200 * 24;

  CtPicProgress(&box, 0, "대기");
  Census none = Count(box.image());
  EXPECT_EQ(none.bar, 0);
  // At 0 % no bar is drawn, so the only dark pixels are the caption's.
  EXPECT_GT(none.dark, 10);  // the text alone

  CtPicProgress(&box, 100, "");
  // CtPicProgress with an empty caption is expected to draw no text, so every pixel has the bar
  // colour.
  EXPECT_EQ(Count(box.image()).bar, area);  // only the bar, over everything

  CtPicProgress(&box, 100, "대기");
  Census full = Count(box.image());
  EXPECT_EQ(full.white, 0);
  EXPECT_GT(full.bar, area / 2);
  // No white remains anywhere, yet some pixels differ from the bar: those are the caption drawn
  // inverted over the bar.
  EXPECT_LT(full.bar, area);  // the text shows inverted

  CtPicProgress(&box, 25, "");
  Census quarter = Count(box.image());
  EXPECT_EQ(quarter.bar, area / 4);
  EXPECT_EQ(quarter.white, area * 3 / 4);

  // The text is centred: as much of it left of the middle as right of it.
  CtPicProgress(&box, 0, "가나다라");
  int left = 0, right = 0;
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 200; ++x) (x < 100 ? left : right) += qGray(box.image().pixel(x, y)) < 100;
  }
  // Allows an imbalance of up to a fifth of all dark pixels, since glyph shapes differ on each
  // side of the middle.
  EXPECT_NEAR(left, right, (left + right) / 5);
}

TEST_F(QtControls, LockColoursFollowTheLockedState) {
  QWidget form;
  auto* locked = new QLineEdit(&form);
  auto* open = new QLineEdit(&form);
  auto* by_hand = new QLineEdit(&form);
  auto* combo = new QComboBox(&form);
  locked->setReadOnly(true);
  combo->setProperty("Locked", true);
  QPalette red = by_hand->palette();
  red.setColor(QPalette::Text, Qt::red);
  by_hand->setPalette(red);

  // A read-only edit and a widget with the "Locked" property take the lock colour; a text colour
  // set by hand on an unlocked edit is kept.
  CtLockColorChange(&form);
  EXPECT_EQ(Text(*locked), LockedTextColour());
  EXPECT_EQ(Text(*combo), LockedTextColour());
  EXPECT_NE(Text(*open), LockedTextColour());
  EXPECT_EQ(Text(*by_hand), QColor(Qt::red));

  locked->setReadOnly(false);
  by_hand->setReadOnly(true);
  CtLockColorChange(&form);
  // Once unlocked, an edit returns to black rather than keeping the lock colour.
  EXPECT_EQ(Text(*locked), QColor(Qt::black));
  EXPECT_EQ(Text(*by_hand), LockedTextColour());
  by_hand->setReadOnly(false);
  by_hand->setPalette(red);
  CtLockColorChange(&form);
  EXPECT_EQ(Text(*by_hand), QColor(Qt::red));  // a colour set by hand stays
}

TEST_F(QtControls, FocusColoursSelectionAndInputMode) {
  QLineEdit edit;
  edit.setText("아스피린");
  // Selects the whole text and applies the focus colours; a third argument of 1 restricts input to
  // Latin, as the hint check below shows.
  CtFocusOn(&edit, true, 1);
  EXPECT_EQ(edit.selectedText(), "아스피린");
  EXPECT_EQ(edit.palette().color(QPalette::Base), FocusBackColour());
  EXPECT_EQ(Text(edit), FocusTextColour());
  EXPECT_TRUE(edit.inputMethodHints() & Qt::ImhLatinOnly);

  CtFocusOn(&edit, true);  // mode omitted: Hangul
  EXPECT_FALSE(edit.inputMethodHints() & Qt::ImhLatinOnly);

  // The one-argument form removes the focus colours and restores the application palette.
  CtFocusOn(&edit);
  const QPalette system = QApplication::palette(&edit);
  EXPECT_EQ(edit.palette().color(QPalette::Base), system.color(QPalette::Base));
  EXPECT_EQ(Text(edit), system.color(QPalette::Text));
}

TEST_F(QtControls, OneMemberOfAGroupShownOrEnabled) {
  QWidget form;
  std::vector<QWidget*> buttons;
  for (int i = 0; i < 3; ++i) buttons.push_back(new QPushButton(&form));
  form.show();
  // Here the last argument 1 leaves only member 2 visible; in the next call, 0 leaves only the
  // chosen member enabled.
  Ct해당컨트롤만활성화(buttons, 2, 1);
  EXPECT_FALSE(buttons[0]->isVisible());
  EXPECT_FALSE(buttons[1]->isVisible());
  EXPECT_TRUE(buttons[2]->isVisible());

  Ct해당컨트롤만활성화(buttons, 0, 0);
  EXPECT_TRUE(buttons[0]->isEnabled());
  EXPECT_FALSE(buttons[1]->isEnabled());
  EXPECT_FALSE(buttons[2]->isEnabled());

  // An index outside the group disables every member and does not fail.
  Ct해당컨트롤만활성화(buttons, 7, 0);  // no such member: all disabled, nothing fails
  EXPECT_FALSE(buttons[0]->isEnabled());
}

TEST_F(QtControls, TranslucentWindowWithRoundedCorners) {
  QWidget window;
  WD투명하게(&window);
  // 180/255 ≈ 0.706 opacity.
  EXPECT_NEAR(window.windowOpacity(), 180.0 / 255.0, 0.01);

  const int dpi = window.logicalDpiX();
  // 200 x 100 pixels in twips, corners of 20 pixels.
  WD모서리둥글게(&window, 200 * 1440 / dpi, 100 * 1440 / window.logicalDpiY(), 20);
  const QRegion mask = window.mask();
  EXPECT_EQ(mask.boundingRect(), QRect(0, 0, 200, 100));
  // Corner points fall outside the rounded mask, while the middles of the edges and the centre
  // stay inside.
  EXPECT_FALSE(mask.contains(QPoint(0, 0)));
  EXPECT_FALSE(mask.contains(QPoint(199, 99)));
  EXPECT_TRUE(mask.contains(QPoint(100, 0)));
  EXPECT_TRUE(mask.contains(QPoint(100, 50)));
  EXPECT_TRUE(mask.contains(QPoint(0, 50)));
}

}  // namespace
}  // namespace ui
