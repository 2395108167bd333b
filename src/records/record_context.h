#pragma once

#include <string>

#include "db/database.h"
#include "platform/clock.h"
#include "report/error_reporter.h"
#include "ui/ui.h"

namespace records {

// Where the pharmacy's tables live and which connection reads and writes them. The embedded store
// and the server store both answer it; a record never asks which one it talks to.
class RecordTables {
 public:
  virtual ~RecordTables() = default;
  // The connection every record statement runs on; all record tables are reachable on it.
  virtual db::Database& db() = 0;
  // Quoted, qualified name on db() of a pharmacy table (`상품`, `사용약품`, `DBF심평원약`,
  // `상품설정이력`, `DBF원료약가`, `거래전표`, `입출상품`, `재고변경이력`).
  virtual std::string Table(const std::string& name) const = 0;
};

// What a record is handed by its creator: the tables, the error reporter for its failure blocks,
// the views for its messages, the clock for today's date, and the host path of the claims file
// 심평원약.dbf in the update-file folder.
struct RecordContext {
  RecordTables& tables;
  report::ErrorReporter& errors;
  ui::Ui& ui;
  const platform::Clock& clock;
  std::string claims_dbf;
};

}  // namespace records
