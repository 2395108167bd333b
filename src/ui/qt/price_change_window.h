#pragma once

#include <QDialog>

#include "ui/price_changes.h"

class QCheckBox;
class QTableWidget;

namespace ui {

// The result window of a run: the counts, the sum of the differences on price cuts, a sortable
// table of the changes with filters (in use, price cuts, stock on hand), and buttons that open
// the workbook and its folder with the desktop's opener.
class PriceChangeWindow : public QDialog {
 public:
  explicit PriceChangeWindow(const PriceChanges& changes, QWidget* parent = nullptr);

  // Rows the filters leave visible (for tests).
  int visible_rows() const;
  QCheckBox* in_use_filter() const { return in_use_; }
  QCheckBox* cut_filter() const { return cut_; }
  QCheckBox* stock_filter() const { return stock_; }

 private:
  void Fill();
  void ApplyFilters();

  const PriceChanges& changes_;
  QTableWidget* table_;
  QCheckBox* in_use_;
  QCheckBox* cut_;
  QCheckBox* stock_;
};

}  // namespace ui
