#pragma once

#include <QDialog>
#include <functional>

#include "report/price_changes.h"

class QCheckBox;
class QPushButton;
class QTableWidget;
class QUrl;

namespace ui {

// The result window of a run: the counts, the sum of the differences on price cuts (or why there
// is none), a sortable table of the changes with filters (in use, price cuts, stock on hand), and
// buttons that open the workbook and its folder with the desktop's opener, each once. 닫기 has
// the focus: Enter closes the window. It fits small and scaled screens: the table scrolls, the
// buttons stay on screen.
class PriceChangeWindow : public QDialog {
 public:
  // `open` opens a file or folder (the desktop's opener unless a test hands in another).
  using Opener = std::function<void(const QUrl&)>;
  explicit PriceChangeWindow(const report::PriceChanges& changes, QWidget* parent = nullptr,
                             Opener open = nullptr);

  // Rows the filters leave visible (for tests).
  int visible_rows() const;
  QCheckBox* in_use_filter() const { return in_use_; }
  QCheckBox* cut_filter() const { return cut_; }
  QCheckBox* stock_filter() const { return stock_; }
  QTableWidget* table() const { return table_; }
  QPushButton* open_book_button() const { return open_book_; }
  QPushButton* close_button() const { return close_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Fill();
  void ApplyFilters();
  // Each column as wide as its widest text in the table's own font, which the table has only once
  // it is in the window: numbers are never cut.
  void SizeColumns();
  // Fits the window into the screen's free area.
  void FitToScreen();
  QPushButton* OpenButton(const char* text, const QString& path);

  const report::PriceChanges& changes_;
  Opener open_;
  QTableWidget* table_;
  QCheckBox* in_use_;
  QCheckBox* cut_;
  QCheckBox* stock_;
  QPushButton* open_book_ = nullptr;
  QPushButton* close_ = nullptr;
  bool sized_ = false;
};

}  // namespace ui
