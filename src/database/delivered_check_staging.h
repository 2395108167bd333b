#pragma once

#include <string>

namespace database {

// What the checks of a delivered price file found before the file is staged as the current list.
struct StagingVerdict {
  enum class Kind {
    kSound,          // it opens, and its price and notice tables have what the run reads
    kCannotRead,     // the system will not read it, or it is no regular file: it stays put
    kNotAPriceList,  // not a price list, or damaged: it is to be set aside, never staged
  } kind = Kind::kSound;
  std::string problem;  // for the pharmacist, in Korean; empty when sound
};

// Opens the file at `host_path` as the run will (the Access reader, or SQLite read-only) and checks
// what the run needs before the file is moved anywhere: it can be read, it is an Access or SQLite
// database that opens, DBF심평원약 and 고시적용일 are ordinary tables (a view is never run) with
// the price master's columns of types that can hold them. The rows are checked when the run
// starts. Reads the file only.
StagingVerdict CheckBeforeStaging(const std::string& host_path);

}  // namespace database
