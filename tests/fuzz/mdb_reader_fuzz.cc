// libFuzzer target for the Access reader: opens the input as an Access file, lists its tables and
// reads every field of every row. Any outcome but a crash or a sanitizer report is a pass. Built by
// a TX_FUZZ build (scripts/fuzz.sh).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "db/mdb_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<db::MdbReader> file;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (!db::MdbReader::OpenBytes("fuzz.MDB", bytes, &file).ok()) return 0;
  for (const std::string& name : file->TableNames()) {
    std::unique_ptr<db::MdbTableReader> table;
    if (!file->OpenTable(name, &table).ok()) continue;
    db::Status status;
    size_t sum = 0;
    while (table->Next(&status)) {
      for (size_t column = 0; column < table->columns().size(); ++column) {
        db::MdbCell cell;
        if (!table->Read(static_cast<int>(column), &cell).ok()) continue;
        for (char c : cell.text) sum += static_cast<unsigned char>(c);  // touch every byte
      }
    }
    if (sum == 1) return 0;  // keeps the reads from being optimised away
  }
  return 0;
}
