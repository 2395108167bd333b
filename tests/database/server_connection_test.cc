#include "database/server_connection.h"

#include <string>

#include <gtest/gtest.h>

#include "config/settings.h"
#include "pharmacy_fixture.h"
#include "report/program_end.h"

namespace database {
namespace {

TEST(ServerConnectionTest, ValuesFromTheSettings) {
  struct Case {
    const char* cursor;
    const char* network;
    int kind;
    int cursor_location, network_flag, kind_code;
  };
  const Case cases[] = {
      {"SERVER", "0", 1, 2, 0, 2},
      {"  SERVER  ", "1", 2, 2, 1, 1},  // trimmed
      {"Server", "0.5", 3, 3, 1, 1},    // exact case only; any non-zero number
      {"", "", 1, 3, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cursor) + "/" + c.network);
    config::Settings settings;
    settings.Server_Name = std::string("db.local,1433") + '\0' + "   ";
    settings.DATABASE = " pharmacy ";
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
    EXPECT_EQ(values.option1, 0);
    EXPECT_EQ(values.option2, 1);
    EXPECT_EQ(values.cursor_location, c.cursor_location);
    EXPECT_EQ(values.network, c.network_flag);
    EXPECT_EQ(values.kind_code, c.kind_code);
  }
}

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
  EXPECT_EQ(ConnectionString(values),
            "Driver={FreeTDS};Server=SQLHOST\\INST;Database=약국;Uid=tx;Pwd={a;Driver={x}}};");
}

TEST(ServerConnectionTest, FailedConnectShowsTheMessageAndEnds) {
  testing_support::PharmacyTest t;
  t.program.settings.database_kind = 1;
  t.program.settings.DB_DRIVER = "No Such Driver";
  t.program.settings.Server_Name = "127.0.0.1,1";
  t.program.settings.PSW = "very-secret";
  EXPECT_EQ(t.EndStatus([&] { ConnectServer(t.DbContext(), t.program.settings); }),
            report::kExitFailure);
  ASSERT_EQ(t.ui.messages.size(), 1u);
  EXPECT_EQ(t.ui.messages[0].text, "데이타 베이스 연결 오류 입니다.");
  EXPECT_EQ(t.ui.messages[0].title, "ERROR");
  EXPECT_EQ(t.ui.messages[0].icon, ui::Icon::kInformation);
}

}  // namespace
}  // namespace database
