/*
 * Checks how the server connection's values come from the settings, how they are joined into an
 * ODBC connection string, and what a failed connect shows and records. The first two tests call
 * ServerValuesFromSettings and ConnectionString directly. The third runs ConnectServer inside the
 * pharmacy fixture, whose EndStatus captures how the program ended, then inspects the shown
 * messages and the error log. The case that needs a live server runs only when TX_PG_CONNECTION
 * names one.
 */
#include "database/server_connection.h"

#include <cstdlib>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "config/settings.h"
#include "db/odbc_drivers.h"
#include "pharmacy_fixture.h"
#include "report/program_end.h"
#include "support/odbc_pairs.h"

namespace database {
namespace {

TEST(ServerConnectionTest, ValuesFromTheSettings) {
  // Each row gives the CURSOR text, the NETWORK text and the database_kind put into the settings,
  // then the cursor location, network flag and kind code expected back.
  struct Case {
    const char* cursor;
    const char* network;
    int kind;
    int cursor_location, network_flag, kind_code;
  };
  // Per these rows, a cursor that is exactly "SERVER" after trimming gives location 2 and anything
  // else 3; "0" or empty network gives 0 and "1" or "0.5" gives 1; kind 1 gives code 2 and kinds 2
  // and 3 give 1.
  const Case cases[] = {
      {"SERVER", "0", 1, 2, 0, 2},
      {"  SERVER  ", "1", 2, 2, 1, 1},  // trimmed
      {"Server", "0.5", 3, 3, 1, 1},    // exact case only; any non-zero number
      {"", "", 1, 3, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cursor) + "/" + c.network);
    config::Settings settings;
    // A NUL followed by spaces: the stored setting keeps the spaces with the NUL removed, while
    // the returned value is also trimmed.
    settings.Server_Name = std::string("db.local,1433") + '\0' + "   ";
    settings.DATABASE = " pharmacy ";
    // The explicit length keeps the trailing NUL in the string; the result must come back without
    // it.
    settings.Uid = std::string("tx\0", 3);
    settings.PSW = " secret ";
    settings.CURSOR = c.cursor;
    settings.NETWORK = c.network;
    settings.database_kind = c.kind;
    ServerConnectionValues values = ServerValuesFromSettings(settings);
    EXPECT_EQ(values.server_name, "db.local,1433");
    EXPECT_EQ(settings.Server_Name, "db.local,1433   ");  // NULs removed and stored back
    EXPECT_EQ(values.database, "pharmacy");
    EXPECT_EQ(values.user, "tx");
    EXPECT_EQ(values.password, "secret");
    // The two option values are the same in every case; none of the varied settings changes them.
    EXPECT_EQ(values.option1, 0);
    EXPECT_EQ(values.option2, 1);
    EXPECT_EQ(values.cursor_location, c.cursor_location);
    EXPECT_EQ(values.network, c.network_flag);
    EXPECT_EQ(values.kind_code, c.kind_code);
  }
}

// The trailing ",5433" becomes a separate Port keyword, and the rest of each value, the Korean
// database name included, is passed through as given.
TEST(ServerConnectionTest, ConnectionString) {
  ServerConnectionValues values;
  values.server_name = "127.0.0.1,5433";
  values.database = "약국";
  values.user = "tx";
  values.password = "pw";
  values.driver = "PostgreSQL Unicode";
  EXPECT_EQ(ConnectionString(values),
            "Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=5433;Database=약국;Uid=tx;Pwd=pw;");

  values.server_name = "SQLHOST\\INST";
  values.driver = "";
  values.password = "a;Driver={x}";  // cannot add a keyword or end the braces early
  // With no driver set, FreeTDS is used; a server without a comma gets no Port keyword; the
  // password is braced with its closing brace doubled, so "a;Driver={x}" becomes
  // "{a;Driver={x}}}".
  EXPECT_EQ(ConnectionString(values),
            "Driver={FreeTDS};Server=SQLHOST\\INST;Database=약국;Uid=tx;Pwd={a;Driver={x}}};");
}

// The three ways a connect fails each say what was tried and what went wrong after the message, and
// each leaves a record in Error.LOG in which the password never appears.
TEST(ServerConnectionTest, FailedConnectTellsItsCauseAndRecordsIt) {
  // Without TX_PG_CONNECTION the pairs stay empty, so the wrong-password case has no server and is
  // skipped in the loop.
  const char* admin = std::getenv("TX_PG_CONNECTION");
  const std::map<std::string, std::string> pg =
      admin != nullptr ? testing_support::OdbcPairs(admin) : std::map<std::string, std::string>{};
  const std::string pg_driver = pg.count("driver") ? pg.at("driver") : "PostgreSQL Unicode";
  // The no-driver case names a driver that does not exist, the no-answer case points at port 1 on
  // the loopback address, and only the wrong-password case uses the real server and user with a
  // different password.
  const struct {
    const char* name;
    std::string driver, server, user;
    bool needs_server;
    const char* cause;
  } cases[] = {
      {"no driver", "No Such Driver", "127.0.0.1,1", "tx", false,
       "(ODBC 드라이버 No Such Driver): ODBC 드라이버를 찾을 수 없습니다."},
      {"no answer", pg_driver, "127.0.0.1,1", "tx", false, "서버가 응답하지 않습니다."},
      {"wrong password", pg_driver, pg.count("server") ? pg.at("server") + "," + pg.at("port") : "",
       pg.count("uid") ? pg.at("uid") : "", true, "의 로그인이 거부되었습니다 (암호 확인)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_server && admin == nullptr) continue;
    // Cases that use the PostgreSQL driver are skipped when that driver is not a known ODBC driver
    // on this machine.
    if (c.driver == pg_driver && !db::IsKnownOdbcDriver(pg_driver)) continue;
    testing_support::PharmacyTest t;
    t.program.settings.database_kind = 1;
    t.program.settings.DB_DRIVER = c.driver;
    t.program.settings.Server_Name = c.server;
    t.program.settings.Uid = c.user;
    t.program.settings.PSW = "very-secret";
    // A failed connect must end the program with kExitFailure rather than return.
    EXPECT_EQ(t.EndStatus([&] { ConnectServer(t.DbContext(), t.program.settings); }),
              report::kExitFailure);
    ASSERT_EQ(t.ui.messages.size(), 2u);  // the record, then the message
    const testing_support::ShownMessage& m = t.ui.messages[1];
    // rfind with position 0 tests a prefix: the message must open with the fixed header line
    // followed by the server that was tried.
    EXPECT_EQ(m.text.rfind("데이타 베이스 연결 오류 입니다.\r\n서버 " + c.server, 0), 0u) << m.text;
    EXPECT_NE(m.text.find(c.cause), std::string::npos) << m.text;
    EXPECT_EQ(m.title, "ERROR");
    EXPECT_EQ(m.icon, ui::Icon::kInformation);
    const std::string log = t.FileBytes(testing_support::PharmacyTest::kErrorLog);
    EXPECT_NE(log.find("ModMain:ServerConnection"), std::string::npos);
    // The password set above must appear neither in the log nor in the shown message.
    EXPECT_EQ(log.find("very-secret"), std::string::npos) << log;
    EXPECT_EQ(m.text.find("very-secret"), std::string::npos);
  }
}

}  // namespace
}  // namespace database
