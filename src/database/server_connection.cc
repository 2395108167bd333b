#include "database/server_connection.h"

#include <exception>
#include <memory>

#include "config/paths.h"
#include "config/settings.h"
#include "db/engines.h"
#include "db/odbc_drivers.h"
#include "db/value.h"
#include "report/program_end.h"

namespace database {

namespace {

constexpr char kDefaultDriver[] = "FreeTDS";

std::string Braced(const std::string& value) {
  std::string out = "{";
  for (char c : value) {
    out += c;
    if (c == '}') out += '}';
  }
  return out + "}";
}

std::string OdbcValue(const std::string& value) {
  bool needs_braces = value.find_first_of(";{}") != std::string::npos ||
                      (!value.empty() && (value.front() == ' ' || value.back() == ' '));
  return needs_braces ? Braced(value) : value;
}

}  // namespace

ServerConnectionValues ServerValuesFromSettings(config::Settings& settings) {
  ServerConnectionValues values;
  values.server_name = config::CleanSetting(settings.Server_Name);
  values.database = config::CleanSetting(settings.DATABASE);
  values.user = config::CleanSetting(settings.Uid);
  values.password = config::CleanSetting(settings.PSW);
  values.network = db::Value(config::CleanSetting(settings.NETWORK)).AsDouble() == 0 ? 0 : 1;
  values.cursor_location = config::CleanSetting(settings.CURSOR) == "SERVER" ? 2 : 3;
  values.kind_code = settings.database_kind == 1 ? 2 : 1;
  values.driver = config::CleanSetting(settings.DB_DRIVER);
  return values;
}

std::string ConnectionString(const ServerConnectionValues& values) {
  std::string host = values.server_name;
  std::string port;
  size_t comma = host.find(',');
  if (comma != std::string::npos) {
    port = host.substr(comma + 1);
    host = host.substr(0, comma);
  }
  std::string driver = values.driver.empty() ? kDefaultDriver : values.driver;
  std::string out = "Driver=" + Braced(driver) + ";Server=" + OdbcValue(host);
  if (!port.empty()) out += ";Port=" + OdbcValue(port);
  out += ";Database=" + OdbcValue(values.database) + ";Uid=" + OdbcValue(values.user) +
         ";Pwd=" + OdbcValue(values.password) + ";";
  return out;
}

std::unique_ptr<db::Database> ConnectServer(const DatabaseContext& context,
                                            config::Settings& settings) {
  std::unique_ptr<db::Database> connection;
  db::Status status;
  try {
    ServerConnectionValues values = ServerValuesFromSettings(settings);
    // Only a driver the driver manager knows by name is loaded, never a library named by a path.
    const std::string driver = values.driver.empty() ? kDefaultDriver : values.driver;
    if (!db::IsKnownOdbcDriver(driver)) {
      status = db::Status::Error(db::Status::kFileNotFound, "unknown ODBC driver", "ODBC");
    } else {
      // The engine's description is not shown: ODBC drivers may echo parts of the connection
      // string, and the password must never reach a message or the log.
      status = db::OpenOdbc(ConnectionString(values), &connection);
    }
  } catch (const std::exception& error) {
    // An unexpected failure in building the connection (none carries the password).
    context.ui.MessageBox(error.what(), ui::Buttons::kOk, ui::Icon::kCritical, "연결 오류 발생");
    return nullptr;
  }
  if (!status.ok()) {
    context.ui.MessageBox("데이타 베이스 연결 오류 입니다.", ui::Buttons::kOk,
                          ui::Icon::kInformation, "ERROR");
    throw report::ProgramEnd{report::kExitFailure};
  }
  return connection;
}

}  // namespace database
