#include "ui/qt/price_change_window.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "ui/qt/qt_text.h"

namespace ui {

namespace {

const char* const kHeaders[] = {"구분",     "상품코드", "상품명",   "보험코드",
                                "이전약가", "변경약가", "적용일자", "급여구분",
                                "사용약품", "현재고",   "차액"};

// A cell that sorts by its number while it shows grouped digits.
class NumberItem : public QTableWidgetItem {
 public:
  NumberItem(double value, const QString& text) : QTableWidgetItem(text), value_(value) {
    setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
  bool operator<(const QTableWidgetItem& other) const override {
    const auto* number = dynamic_cast<const NumberItem*>(&other);
    return number != nullptr ? value_ < number->value_ : QTableWidgetItem::operator<(other);
  }

 private:
  double value_;
};

QTableWidgetItem* MoneyItem(Money money) {
  return new NumberItem(static_cast<double>(money), ToQt(MoneyText(money)));
}

QString Counts(const PriceChanges& c) {
  return ToQt("변경 " + std::to_string(c.changed()) + "건 (인상 " + std::to_string(c.raised) +
              ", 인하 " + std::to_string(c.cut) + ", 기타 " + std::to_string(c.other) +
              ")   추가 " + std::to_string(c.added) + "건   변동없음 " +
              std::to_string(c.unchanged) + "건   현재 약가 없음 " + std::to_string(c.dropped) +
              "건\n사용약품 중 인상 " + std::to_string(c.raised_in_use) + ", 인하 " +
              std::to_string(c.cut_in_use) + ", 기타 " + std::to_string(c.other_in_use));
}

}  // namespace

PriceChangeWindow::PriceChangeWindow(const PriceChanges& changes, QWidget* parent)
    : QDialog(parent), changes_(changes) {
  setWindowTitle(ToQt("약가 변동 내역 - 고시 " + changes.notice_date));
  setFont(KoreanFont(10));
  auto* counts = new QLabel(Counts(changes));
  auto* sum = new QLabel(
      ToQt("약가 인하 차액 합계 (현재고 기준): " + MoneyText(changes.cut_difference) + "원"));
  QFont bold = sum->font();
  bold.setBold(true);
  bold.setPointSize(bold.pointSize() + 2);
  sum->setFont(bold);

  in_use_ = new QCheckBox(ToQt("사용약품만"));
  cut_ = new QCheckBox(ToQt("인하만"));
  stock_ = new QCheckBox(ToQt("재고 있음"));
  auto* filters = new QHBoxLayout;
  for (QCheckBox* box : {in_use_, cut_, stock_}) {
    filters->addWidget(box);
    connect(box, &QCheckBox::toggled, this, [this] { ApplyFilters(); });
  }
  filters->addStretch();

  table_ = new QTableWidget(0, static_cast<int>(std::size(kHeaders)));
  QStringList headers;
  for (const char* header : kHeaders) headers << ToQt(header);
  table_->setHorizontalHeaderLabels(headers);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->verticalHeader()->hide();
  Fill();

  auto* buttons = new QDialogButtonBox;
  QPushButton* open_book = buttons->addButton(ToQt("보고서 열기"), QDialogButtonBox::ActionRole);
  QPushButton* open_folder = buttons->addButton(ToQt("폴더 열기"), QDialogButtonBox::ActionRole);
  QPushButton* close = buttons->addButton(ToQt("닫기"), QDialogButtonBox::AcceptRole);
  close->setDefault(true);
  open_book->setEnabled(!changes.workbook.empty());
  open_folder->setEnabled(!changes.workbook.empty());
  const QString workbook = QString::fromStdString(changes.workbook);
  connect(open_book, &QPushButton::clicked, this,
          [workbook] { QDesktopServices::openUrl(QUrl::fromLocalFile(workbook)); });
  connect(open_folder, &QPushButton::clicked, this, [workbook] {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(workbook).absolutePath()));
  });
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(sum);
  layout->addWidget(counts);
  layout->addLayout(filters);
  layout->addWidget(table_, 1);
  layout->addWidget(buttons);
  resize(960, 560);
}

void PriceChangeWindow::Fill() {
  table_->setRowCount(static_cast<int>(changes_.rows.size()));
  int at = 0;
  for (const PriceChange& r : changes_.rows) {
    const QString benefit = ToQt(
        r.old_benefit == r.new_benefit ? r.new_benefit : r.old_benefit + " → " + r.new_benefit);
    QTableWidgetItem* cells[] = {
        new QTableWidgetItem(ToQt(KindName(r.kind))),
        new QTableWidgetItem(ToQt(r.product_code)),
        new QTableWidgetItem(ToQt(r.name)),
        new QTableWidgetItem(ToQt(r.agency_code)),
        MoneyItem(r.old_price),
        MoneyItem(r.new_price),
        new QTableWidgetItem(ToQt(r.effective)),
        new QTableWidgetItem(benefit),
        new QTableWidgetItem(r.in_use ? ToQt("예") : QString()),
        new NumberItem(r.stock, QString::number(r.stock, 'g', 10)),
        MoneyItem(r.difference),
    };
    for (int column = 0; column < static_cast<int>(std::size(cells)); ++column) {
      table_->setItem(at, column, cells[column]);
    }
    // The row's place in the report, so the filters find it again after a sort.
    cells[0]->setData(Qt::UserRole, at);
    ++at;
  }
  table_->setSortingEnabled(true);
  // The largest differences first: the claims on the wholesalers the pharmacist looks for.
  table_->sortItems(static_cast<int>(std::size(kHeaders)) - 1, Qt::DescendingOrder);
  table_->resizeColumnsToContents();
}

void PriceChangeWindow::ApplyFilters() {
  for (int row = 0; row < table_->rowCount(); ++row) {
    const PriceChange& r = changes_.rows[table_->item(row, 0)->data(Qt::UserRole).toInt()];
    const bool shown = (!in_use_->isChecked() || r.in_use) &&
                       (!cut_->isChecked() || r.kind == PriceChange::Kind::kCut) &&
                       (!stock_->isChecked() || r.stock > 0);
    table_->setRowHidden(row, !shown);
  }
}

int PriceChangeWindow::visible_rows() const {
  int visible = 0;
  for (int row = 0; row < table_->rowCount(); ++row) visible += table_->isRowHidden(row) ? 0 : 1;
  return visible;
}

}  // namespace ui
