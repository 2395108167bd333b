#include "db/engines.h"

namespace db {

Status OpenOdbc(const std::string&, std::unique_ptr<Database>*) {
  return Status::Error(-1, "not implemented yet", "ODBC");
}

}  // namespace db
