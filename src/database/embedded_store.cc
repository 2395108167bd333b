#include <memory>
#include <string>
#include <utility>

#include "database/embedded_session.h"
#include "database/links.h"
#include "database/repair.h"
#include "database/store.h"
#include "db/engines.h"

namespace database {

namespace {

// The synchronisation commits every 300 rows and pauses 300 ms after each commit, so that the
// suite's other programs get at the files between batches.
constexpr int kBatchRows = 300;
constexpr int kPauseMs = 300;

// The delivered file as staging linked it into the temporary database.
class LinkedDeliveredFile : public DeliveredFile {
 public:
  explicit LinkedDeliveredFile(TempDatabase& temp) : temp_(temp) {}
  db::Database& db() override { return temp_.db(); }
  std::string Table(const std::string& name) const override { return temp_.Table(LinkName(name)); }
  db::Status Columns(const std::string& name, std::vector<db::CatalogColumn>* out) override {
    auto link = temp_.links().find(LinkName(name));
    if (link == temp_.links().end()) return db::ListColumns(temp_.db(), name, out);
    return db::ListColumnsIn(temp_.db(), link->second.schema, link->second.source_table, out);
  }
  void Release() override { temp_.UnmountAccessTables(); }

 private:
  static std::string LinkName(const std::string& name) {
    return name == "DBF심평원약" ? "DBF임시심평원약" : name;
  }

  TempDatabase& temp_;
};

// datMain.mdb and datRefer.mdb, reached through the temporary database's links: 상품 and the price
// master (stored as DBF심평원약가) in the reference database, 사용약품, 갱신정보 and the suite's
// other tables in the main database.
class EmbeddedStore : public Store {
 public:
  EmbeddedStore(std::unique_ptr<db::Database> main_db, std::unique_ptr<TempDatabase> temp,
                std::string refer_host_path)
      : main_db_(std::move(main_db)),
        temp_(std::move(temp)),
        refer_host_path_(std::move(refer_host_path)) {}

  db::Database& db() override { return temp_->db(); }

  std::string Table(const std::string& name) const override {
    if (temp_->links().count(name) != 0) return temp_->Table(name);
    const db::Dialect& d = temp_->db().dialect();
    return d.Quote(SchemaOf(LinkSource::kMain)) + "." + d.Quote(name);
  }

  db::Database& RecordWriter() override { return *main_db_; }

  BatchPlan batches(bool one_by_one) override {
    return BatchPlan{BatchPlan::Mode::kEveryRows, kBatchRows, kPauseMs, /*resumable=*/true,
                     /*holds_writes=*/!one_by_one};
  }

  db::Status OpenDelivered(const std::string&, std::unique_ptr<DeliveredFile>* out) override {
    *out = std::make_unique<LinkedDeliveredFile>(*temp_);
    return db::Status::Ok();
  }

  std::unique_ptr<WriteSession> BeginWrites(
      const JournalModes& remembered,
      const std::function<bool(const JournalModes&)>& note) override {
    return std::make_unique<EmbeddedWriteSession>(temp_, main_db_.get(), remembered, note);
  }

  std::unique_ptr<db::Database> OpenSecondReader() override {
    std::unique_ptr<db::Database> reader;
    if (!db::OpenSqliteAlongside(temp_->db(), &reader).ok()) return nullptr;
    return reader;
  }

  db::Status CloseAndRepair() override {
    temp_.reset();
    main_db_.reset();
    return RepairDatabase(refer_host_path_);
  }

 private:
  std::unique_ptr<db::Database> main_db_;
  std::unique_ptr<TempDatabase> temp_;
  std::string refer_host_path_;
};

}  // namespace

std::unique_ptr<Store> MakeEmbeddedStore(std::unique_ptr<db::Database> main_db,
                                         std::unique_ptr<TempDatabase> temp_db,
                                         std::string refer_host_path) {
  return std::make_unique<EmbeddedStore>(std::move(main_db), std::move(temp_db),
                                         std::move(refer_host_path));
}

}  // namespace database
