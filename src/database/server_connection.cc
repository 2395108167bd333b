#include "database/server_connection.h"

#include <exception>
#include <memory>

#include "config/paths.h"
#include "config/settings.h"
#include "database/rolled_back_connection.h"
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

// Every occurrence of the password in an engine's text, masked: ODBC drivers may echo parts of the
// connection string, and the password must never reach a message or the log.
std::string Masked(std::string text, const std::string& password) {
  if (password.empty()) return text;
  for (size_t at = text.find(password); at != std::string::npos; at = text.find(password, at + 4)) {
    text.replace(at, password.size(), "****");
  }
  return text;
}

bool Contains(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

// One line for the user: the server and driver tried, and which of the three failures it was.
std::string CauseLine(const ServerConnectionValues& values, const std::string& driver,
                      bool driver_known, const std::string& description) {
  const std::string where = "서버 " + values.server_name + " (ODBC 드라이버 " + driver + "): ";
  if (!driver_known) return where + "ODBC 드라이버를 찾을 수 없습니다.";
  if (Contains(description, "SQLSTATE 28") || Contains(description, "password") ||
      Contains(description, "authentication") || Contains(description, "Login failed")) {
    return where + "사용자 " + values.user + " 의 로그인이 거부되었습니다 (암호 확인).";
  }
  return where + "서버가 응답하지 않습니다.";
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
  ServerConnectionValues values;
  std::string driver;
  bool driver_known = false;
  try {
    values = ServerValuesFromSettings(settings);
    // Only a driver the driver manager knows by name is loaded, never a library named by a path.
    driver = values.driver.empty() ? kDefaultDriver : values.driver;
    driver_known = db::IsKnownOdbcDriver(driver);
    if (!driver_known) {
      status = db::Status::Error(db::Status::kFileNotFound, "unknown ODBC driver '" + driver + "'",
                                 "ODBC");
    } else {
      status = db::OpenOdbc(ConnectionString(values), &connection);
    }
  } catch (const std::exception& error) {
    // An unexpected failure in building the connection (none carries the password).
    context.ui.MessageBox(error.what(), ui::Buttons::kOk, ui::Icon::kCritical, "연결 오류 발생");
    return nullptr;
  }
  if (!status.ok()) {
    const std::string description = Masked(status.description(), values.password);
    report::Failure failure = report::Failure::FromStatus(
        db::Status::Error(status.number(), description, status.source()));
    context.errors.Report("ModMain:ServerConnection", failure);
    context.ui.MessageBox("데이타 베이스 연결 오류 입니다.\r\n" +
                              CauseLine(values, driver, driver_known, description),
                          ui::Buttons::kOk, ui::Icon::kInformation, "ERROR");
    throw report::ProgramEnd{report::kExitFailure};
  }
  return connection;
}

namespace {

// The connection of a dry run: everything it does is rolled back when it closes.
std::unique_ptr<db::Database> RolledBack(const DatabaseContext& context,
                                         std::unique_ptr<db::Database> connection) {
  std::unique_ptr<db::Database> wrapped;
  db::Status status = MakeRolledBackConnection(std::move(connection), &wrapped);
  if (status.ok()) return wrapped;
  context.ui.MessageBox(
      "모의 실행을 위한 트랜잭션을 시작할 수 없습니다.\r\n" + status.description(),
      ui::Buttons::kOk, ui::Icon::kCritical, "약가 갱신");
  throw report::ProgramEnd{report::kExitFailure};
}

}  // namespace

std::unique_ptr<Store> ConnectServerStore(const DatabaseContext& context,
                                          config::Settings& settings) {
  std::unique_ptr<db::Database> connection = ConnectServer(context, settings);
  if (!connection) throw report::ProgramEnd{report::kExitFailure};
  // A dry run's writes stay in its connection's open transaction, which no other connection sees:
  // it has no snapshot readers.
  if (context.dry_run) return MakeServerStore(RolledBack(context, std::move(connection)));
  // The snapshot readers copy whole tables: they take the rows in blocks.
  Reconnect reconnect =
      [address = db::WithBlockFetching(ConnectionString(ServerValuesFromSettings(settings)))](
          std::unique_ptr<db::Database>* out) { return db::OpenOdbc(address, out); };
  return MakeServerStore(std::move(connection), std::move(reconnect));
}

}  // namespace database
