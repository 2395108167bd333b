#include "database/open_databases.h"

namespace database {

void OpenDatabases(startup::Program&) {}

}  // namespace database
