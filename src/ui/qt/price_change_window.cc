/*
 * Shows a report::PriceChanges in a modal dialog with a bold headline, a counts text, three filter
 * check boxes, a sortable read-only table, and buttons that open the workbook and its folder. The
 * constructor builds the widgets and calls Fill. Fill puts one row in the table for each report
 * row, tags the row with its index in the report and sorts by the difference column. The first
 * showEvent sizes the columns and the window. ApplyFilters finds each row's report entry through
 * its index tag, so filtering still works after the user re-sorts. The dialog keeps a reference to
 * the changes, so they must outlive it.
 */
#include "ui/qt/price_change_window.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "ui/qt/qt_text.h"

namespace ui {

namespace {

// The order must match the cells array in Fill: index 10 is 차액, which kDifferenceColumn names.
const char* const kHeaders[] = {"구분",     "상품코드", "상품명",   "보험코드",
                                "이전약가", "변경약가", "적용일자", "급여구분",
                                "사용약품", "현재고",   "차액",     "변경내용"};
// Twelve headers, so 12 columns, and Fill's loop sets exactly this many cells per row.
constexpr int kColumns = static_cast<int>(std::size(kHeaders));
constexpr int kDifferenceColumn = 10;

// A cell that sorts by its number while it shows grouped digits.
class NumberItem : public QTableWidgetItem {
 public:
  // `value` is the sort key and `text` is what the cell shows, so an empty cell can still sort by
  // a number.
  NumberItem(double value, const QString& text) : QTableWidgetItem(text), value_(value) {
    setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
  // The comparison is numeric only when both cells are NumberItems; any other pair falls back to
  // Qt's text comparison.
  bool operator<(const QTableWidgetItem& other) const override {
    const auto* number = dynamic_cast<const NumberItem*>(&other);
    return number != nullptr ? value_ < number->value_ : QTableWidgetItem::operator<(other);
  }

 private:
  double value_;
};

// The cell sorts by the won amount from MoneyToWon and shows the text from MoneyText.
QTableWidgetItem* MoneyItem(report::Money money) {
  return new NumberItem(report::MoneyToWon(money), ToQt(report::MoneyText(money)));
}

// An empty cell that sorts below every number.
QTableWidgetItem* NoNumber() { return new NumberItem(-1e300, QString()); }

// Gives two lines: the counts by kind of change, then after the newline the counts among the drugs
// in use.
QString Counts(const report::PriceChanges& c) {
  return ToQt("변경 " + std::to_string(c.changed()) + "건 (인상 " + std::to_string(c.raised) +
              ", 인하 " + std::to_string(c.cut) + ", 기타 " + std::to_string(c.other) +
              ")   추가 " + std::to_string(c.added) + "건   변동없음 " +
              std::to_string(c.unchanged) + "건   현재 약가 없음 " + std::to_string(c.dropped) +
              "건\n사용약품 중 인상 " + std::to_string(c.raised_in_use) + ", 인하 " +
              std::to_string(c.cut_in_use) + ", 기타 " + std::to_string(c.other_in_use));
}

// Without known stock there is no difference to add up, so the headline shows the note instead of
// a sum.
QString Headline(const report::PriceChanges& c) {
  if (!c.stock_known) return ToQt(c.stock_note);
  return ToQt("약가 인하 차액 합계 (현재고 기준): " + report::MoneyText(c.cut_difference) + "원");
}

}  // namespace

PriceChangeWindow::PriceChangeWindow(const report::PriceChanges& changes, QWidget* parent,
                                     Opener open)
    : QDialog(parent), changes_(changes), open_(std::move(open)) {
  // A null Opener would throw std::bad_function_call when a button is pressed, so it is replaced
  // by the desktop's opener here.
  if (!open_) open_ = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  setWindowTitle(ToQt("약가 변동 내역 - 고시 " + changes.notice_date));
  setFont(KoreanFont(10));
  // The headline is bold and 2 points larger than the dialog's own font.
  auto* sum = new QLabel(Headline(changes));
  QFont bold = sum->font();
  bold.setBold(true);
  bold.setPointSize(bold.pointSize() + 2);
  sum->setFont(bold);
  sum->setWordWrap(true);
  auto* counts = new QLabel(Counts(changes));
  counts->setWordWrap(true);

  // Each toggle reruns ApplyFilters over every row, so the checked boxes combine: a row must pass
  // all of them.
  in_use_ = new QCheckBox(ToQt("사용약품만"));
  cut_ = new QCheckBox(ToQt("인하만"));
  stock_ = new QCheckBox(ToQt("재고 있음"));
  auto* filters = new QHBoxLayout;
  for (QCheckBox* box : {in_use_, cut_, stock_}) {
    filters->addWidget(box);
    // With TabFocus a click does not take the focus from 닫기, so Enter still closes the window.
    box->setFocusPolicy(Qt::TabFocus);
    connect(box, &QCheckBox::toggled, this, [this] { ApplyFilters(); });
  }
  filters->addStretch();

  // The table starts with no rows; Fill sets the row count.
  table_ = new QTableWidget(0, kColumns);
  QStringList headers;
  for (const char* header : kHeaders) headers << ToQt(header);
  table_->setHorizontalHeaderLabels(headers);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setFocusPolicy(Qt::TabFocus);
  // The small minimum height lets the window shrink on a small screen while the table scrolls.
  table_->setMinimumHeight(60);
  table_->verticalHeader()->hide();

  auto* buttons = new QDialogButtonBox;
  const QString workbook = QString::fromStdString(changes.workbook);
  open_book_ = OpenButton("보고서 열기", workbook);
  // The folder button opens the directory that holds the workbook.
  QPushButton* open_folder = OpenButton("폴더 열기", QFileInfo(workbook).absolutePath());
  buttons->addButton(open_book_, QDialogButtonBox::ActionRole);
  buttons->addButton(open_folder, QDialogButtonBox::ActionRole);
  close_ = buttons->addButton(ToQt("닫기"), QDialogButtonBox::AcceptRole);
  // Only 닫기 is pressed with Enter: a held Enter must not start the opener again and again.
  for (QPushButton* b : {open_book_, open_folder}) {
    b->setAutoDefault(false);
    // An empty workbook path disables both buttons from the start.
    b->setEnabled(!changes.workbook.empty());
  }
  close_->setDefault(true);
  close_->setFocus();
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(sum);
  layout->addWidget(counts);
  layout->addLayout(filters);
  layout->addWidget(table_, 1);
  layout->addWidget(buttons);
  // Fill runs now, but measuring is left to the first show, when the font is final.
  Fill();
}

// Opens `path` once: pressed again, the button does nothing (it is disabled).
QPushButton* PriceChangeWindow::OpenButton(const char* text, const QString& path) {
  auto* button = new QPushButton(ToQt(text));
  connect(button, &QPushButton::clicked, this, [this, button, path] {
    if (!button->isEnabled()) return;
    // The button is disabled before the opener runs, so the check above turns away every later
    // click.
    button->setEnabled(false);
    // The local path becomes a file URL for the opener.
    open_(QUrl::fromLocalFile(path));
  });
  return button;
}

void PriceChangeWindow::showEvent(QShowEvent* event) {
  // The flag limits sizing to the first show, so showing the dialog again keeps the size the user
  // gave it.
  if (!sized_) {
    sized_ = true;
    // Polishing applies the style and font now, so the metrics SizeColumns reads are the ones the
    // table will draw with.
    ensurePolished();
    SizeColumns();
    FitToScreen();
    close_->setFocus();
  }
  QDialog::showEvent(event);
}

void PriceChangeWindow::Fill() {
  // Sorting is still off here, so each setItem stays in row `at`. With sorting on, rows would move
  // while the cells are being placed.
  table_->setRowCount(static_cast<int>(changes_.rows.size()));
  const bool stock = changes_.stock_known;
  int at = 0;
  for (const report::PriceChange& r : changes_.rows) {
    // The benefit shows "old → new" only when an old price exists and the benefit changed.
    // Otherwise it shows the new one alone.
    const QString benefit = ToQt(r.old_benefit == r.new_benefit || !r.has_old_price()
                                     ? r.new_benefit
                                     : r.old_benefit + " → " + r.new_benefit);
    // Cells with no number (no old price, unknown stock, no difference) are NoNumber cells. In the
    // descending sort by difference they fall to the bottom.
    QTableWidgetItem* cells[] = {
        new QTableWidgetItem(ToQt(report::KindName(r.kind))),
        new QTableWidgetItem(ToQt(r.product_code)),
        new QTableWidgetItem(ToQt(r.name)),
        new QTableWidgetItem(ToQt(r.agency_code)),
        r.has_old_price() ? MoneyItem(r.old_price) : NoNumber(),
        MoneyItem(r.new_price),
        new QTableWidgetItem(ToQt(r.effective)),
        new QTableWidgetItem(benefit),
        new QTableWidgetItem(r.in_use ? ToQt("예") : QString()),
        stock ? new NumberItem(r.stock, QString::number(r.stock, 'g', 10)) : NoNumber(),
        stock&& r.has_difference() ? MoneyItem(r.difference) : NoNumber(),
        new QTableWidgetItem(ToQt(r.details)),
    };
    // The table takes ownership of each item.
    for (int column = 0; column < kColumns; ++column) table_->setItem(at, column, cells[column]);
    // The row's place in the report, so the filters find it again after a sort.
    cells[0]->setData(Qt::UserRole, at);
    ++at;
  }
  // Sorting is turned on only once every row is in place.
  table_->setSortingEnabled(true);
  // The largest differences first: the claims on the wholesalers the pharmacist looks for.
  table_->sortItems(kDifferenceColumn, Qt::DescendingOrder);
}

void PriceChangeWindow::SizeColumns() {
  const QFontMetrics metrics(table_->font());
  // What the item delegate adds around a cell's text, with room to spare for the grid line.
  const int margin = 2 * (table_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1) + 6;
  // A column with only empty cells keeps width 0, so the header's size hint decides its width.
  std::vector<int> widths(kColumns, 0);
  for (int row = 0; row < table_->rowCount(); ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const QTableWidgetItem* item = table_->item(row, column);
      if (item != nullptr && !item->text().isEmpty()) {
        widths[column] = std::max(widths[column], metrics.horizontalAdvance(item->text()));
      }
    }
  }
  QHeaderView* header = table_->horizontalHeader();
  for (int column = 0; column < kColumns; ++column) {
    // For example, with a widest text of 70 px and a focus-frame margin of 2, the margin is
    // 2*(2+1)+6 = 12, so the column is 82 px, unless the header asks for more.
    table_->setColumnWidth(column,
                           std::max(widths[column] + margin, header->sectionSizeHint(column)));
  }
}

void PriceChangeWindow::FitToScreen() {
  // The dialog sizes itself on its parent's screen when it has a parent, and on its own screen
  // otherwise.
  QScreen* screen = parentWidget() != nullptr ? parentWidget()->screen() : this->screen();
  const QRect free = screen->availableGeometry();
  // Room for the window manager's frame and title.
  const QSize room(free.width() - 40, free.height() - 60);
  // As wide as the table's columns where the screen has room: the differences at the right end
  // show without scrolling.
  int columns = 2 * table_->frameWidth() + table_->verticalScrollBar()->sizeHint().width();
  // The needed width is the sum of all column widths, plus both table frames and the vertical
  // scroll bar.
  for (int column = 0; column < kColumns; ++column) columns += table_->columnWidth(column);
  const int margins = layout()->contentsMargins().left() + layout()->contentsMargins().right();
  // The width is at least 960 and at most the room, and the height at most 640. With room 900
  // wide, the clamp gives 960 and the next line cuts it to 900.
  resize(std::clamp(columns + margins, 960, std::max(960, room.width())),
         std::min(640, room.height()));
  resize(std::min(width(), room.width()), height());
  // This centres the window in the screen's free area.
  move(free.center() - rect().center());
}

void PriceChangeWindow::ApplyFilters() {
  for (int row = 0; row < table_->rowCount(); ++row) {
    // The report index comes from column 0's UserRole because a sort moves the table rows but not
    // changes_.rows.
    const report::PriceChange& r = changes_.rows[table_->item(row, 0)->data(Qt::UserRole).toInt()];
    const bool shown = (!in_use_->isChecked() || r.in_use) &&
                       (!cut_->isChecked() || r.kind == report::PriceChange::Kind::kCut) &&
                       (!stock_->isChecked() || r.stock > 0);
    table_->setRowHidden(row, !shown);
  }
}

// Counts the rows that ApplyFilters left unhidden.
int PriceChangeWindow::visible_rows() const {
  int visible = 0;
  for (int row = 0; row < table_->rowCount(); ++row) visible += table_->isRowHidden(row) ? 0 : 1;
  return visible;
}

}  // namespace ui
