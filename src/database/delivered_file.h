#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "db/catalog.h"
#include "db/database.h"

namespace database {

// The delivered price file's tables (`DBF심평원약`, `고시적용일`), read-only, as one run sees them:
// a connection and the name each table has on it.
class DeliveredFile {
 public:
  virtual ~DeliveredFile() = default;
  virtual db::Database& db() = 0;
  // Quoted, qualified name on db() of a table of the delivered file.
  virtual std::string Table(const std::string& name) const = 0;
  // The columns of a table of the delivered file with the types it declares them with; a missing
  // table fails with db::Status::kTableNotFound.
  virtual db::Status Columns(const std::string& name, std::vector<db::CatalogColumn>* out) = 0;
  // The run has read all it needs: a file opened on its own is closed, tables linked into the
  // temporary database are unmounted, and the memory holding the file is handed back once no
  // connection reads it (an Access file's image is some 50 MB). Nothing may be read from it
  // afterwards.
  virtual void Release() {}
};

// The delivered file opened read-only on a connection of its own (db::OpenDeliveredFile), each
// table under its own name.
class OpenedDeliveredFile : public DeliveredFile {
 public:
  explicit OpenedDeliveredFile(std::unique_ptr<db::Database> file) : file_(std::move(file)) {}
  db::Database& db() override { return *file_; }
  std::string Table(const std::string& name) const override { return file_->dialect().Quote(name); }
  db::Status Columns(const std::string& name, std::vector<db::CatalogColumn>* out) override {
    return db::ListColumns(*file_, name, out);
  }
  void Release() override { file_.reset(); }

 private:
  std::unique_ptr<db::Database> file_;
};

}  // namespace database
