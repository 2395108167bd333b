/*
 * Opens the store for a program that works only on records. A server goes through
 * ConnectServerStore. Otherwise the main database is opened, and an in-memory connection takes the
 * main and reference databases as attachments, with links registered for their tables.
 */
#include "database/record_store.h"

#include <utility>

#include "database/data_init.h"
#include "database/links.h"
#include "database/server_connection.h"
#include "db/engines.h"
#include "report/program_end.h"

namespace database {

namespace {

// The main and reference databases attached to an in-memory connection, with the links of the
// tables the records name (상품, 사용약품 and the price master).
db::Status AttachRecordTables(const DatabaseContext& context, std::unique_ptr<TempDatabase>* out) {
  std::unique_ptr<db::Database> connection;
  // The connection is in memory, so nothing is written to disk.
  db::Status status = db::OpenSqlite(":memory:", /*create=*/true, &connection);
  if (!status.ok()) return status;
  auto tables = std::make_unique<TempDatabase>(std::move(connection));
  for (LinkSource source : {LinkSource::kMain, LinkSource::kRefer}) {
    status = AttachSource(*tables, source, context.Host(SourcePath(context.paths, source)));
    if (!status.ok()) return status;
  }
  for (const LinkDefinition& link : TempLinks()) {
    // Links into the delivered file are skipped. The others are only registered by schema and
    // table, with no test row read as EstablishLink does.
    if (link.source != LinkSource::kDelivered)
      tables->AddLink(link.name, {SchemaOf(link.source), link.source_table});
  }
  *out = std::move(tables);
  return db::Status::Ok();
}

}  // namespace

std::unique_ptr<Store> OpenRecordStore(const DatabaseContext& context, config::Settings& settings) {
  if (settings.database_kind != 0) return ConnectServerStore(context, settings);
  Handles data;
  mainDataInit(context, data);
  std::unique_ptr<TempDatabase> tables;
  db::Status status = AttachRecordTables(context, &tables);
  if (!status.ok()) {
    // A failed attach is reported and ends the program, as start-up's failures do.
    context.errors.Report("modDatainit:mainDataInit", report::Failure::FromStatus(status));
    throw report::ProgramEnd{report::kExitFailure};
  }
  return MakeEmbeddedStore(std::move(data.main_db), std::move(tables),
                           context.Host(context.paths.refer_database));
}

}  // namespace database
