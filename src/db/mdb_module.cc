#include "db/engines.h"

namespace db {

Status RegisterMdbModule(Database&) { return Status::Error(-1, "not implemented yet", "mdb"); }
FileKind DetectFileKind(const std::string&) { return FileKind::kUnknown; }
Status OpenDeliveredFile(const std::string&, std::unique_ptr<Database>*) {
  return Status::Error(-1, "not implemented yet", "mdb");
}

}  // namespace db
