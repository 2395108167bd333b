/*
 * Tests how the settings loader fills the fixed-width fields of config::Settings from the INI file
 * and when it writes defaults back. Each test builds a startup_test::Suite, writes kIni into its
 * tree or leaves it out, and calls LoadSettings. It then checks the loaded fields, or reads the
 * file again through the platform profile reader. Expected values go through Pad because the
 * loader leaves each field padded to a width counted in characters. The last tests cover
 * BaseFolder and config::Paths::From, which derive folders from the program folder and from the
 * update-file setting.
 */
#include "config/setting_config.h"

#include "config/paths.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/ini_file.h"
#include "platform/text.h"
#include "startup/startup_fixture.h"

namespace {

// The Windows path of the settings file; tests reach its host copy through tree.Host.
const char kIni[] = "C:\\Tarnexa\\TX6SYS.INI";

// Counts characters, not bytes, by skipping UTF-8 continuation bytes (top two bits 10). For
// example "미설정" is 9 bytes but 3 characters, so Pad("미설정", 7) appends 4 spaces and gives 13 bytes.
std::string Pad(const std::string& text, std::size_t width) {
  std::size_t chars = 0;
  for (unsigned char c : text) chars += (c & 0xC0) != 0x80;
  return text + std::string(width - chars, ' ');
}

// Reads the key straight from the file on disk. The "<absent>" default lets a test tell a key that
// was never written from one written empty; 1000 is the buffer size handed to the reader.
std::string Read(startup_test::Suite& s, const char* section, const char* key) {
  return platform::ReadProfileString(section, key, "<absent>", 1000, s.tree.Host(kIni));
}

TEST(SettingConfigTest, AbsentFileGivesDefaultsAndWritesThemBack) {
  startup_test::Suite s;
  s.tree.WriteFile("C:\\Tarnexa\\SubPrg\\.keep", "");
  s.program.program_folder = "C:\\Tarnexa\\SubPrg";  // base folder: upper-cased, "\SUBPRG" removed
  s.LoadSettings();
  const config::Settings& st = s.program.settings;

  // This run keeps what it read: no main database.
  EXPECT_EQ(st.MAIN_DATABASE, std::string(200, ' '));
  EXPECT_EQ(st.EDI_DATABASE, Pad("C:\\TARNEXA\\DB\\", 200));
  EXPECT_EQ(st.TEMP_DATABASE, Pad("C:\\TARNEXA\\DB\\심평원약.dbf", 200));
  // The scan path keeps the program folder exactly as given, while the database defaults above use
  // the upper-cased base folder.
  EXPECT_EQ(st.SCAN_PATH, Pad("C:\\Tarnexa\\SubPrg\\SCAN\\TX5SCAN.EXE", 200));
  // 디비구분, NETWORK and 약품출력_2 are two wide, so a one-digit default loads with a trailing space.
  EXPECT_EQ(st.디비구분, "0 ");
  EXPECT_EQ(st.database_kind, 0);
  EXPECT_EQ(st.DATABASE, Pad("TARN", 20));
  EXPECT_EQ(st.PSW, Pad("KQZV", 20));
  EXPECT_EQ(st.CURSOR, Pad("SERVER", 10));
  EXPECT_EQ(st.NETWORK, "0 ");
  EXPECT_EQ(st.환자대기표설정, Pad("미설정", 7));
  EXPECT_EQ(st.사용자id, Pad("관리자", 20));
  EXPECT_EQ(st.봉투금액적용일, "2003-07-01");
  EXPECT_EQ(st.PRINTER_봉투Type, Pad("A", 10));
  EXPECT_EQ(st.약품출력_2, "1 ");

  // The defaults file for the next run.
  EXPECT_EQ(Read(s, "PATH", "MAIN_DATABASE"), "C:\\TARNEXA\\Data\\datMain.mdb");
  EXPECT_EQ(Read(s, "PATH", "EDI_DATABASE"), "C:\\TARNEXA\\DB\\");
  EXPECT_EQ(Read(s, "ODBC", "CURSOR"), "SERVER");
  EXPECT_EQ(Read(s, "설정", "영수증세부내역"), "1");
  EXPECT_EQ(Read(s, "설정", "SCAN_PATH"), "C:\\Tarnexa\\SubPrg\\SCAN\\TX5SCAN.EXE");
  // SCAN_PATH is written under 설정, not PATH, and some loaded fields such as 디비구분 and 봉투Type get no
  // key at all.
  EXPECT_EQ(Read(s, "PATH", "SCAN_PATH"), "<absent>");
  EXPECT_EQ(Read(s, "설정", "디비구분"), "<absent>");
  EXPECT_EQ(Read(s, "PRINTER", "봉투Type"), "<absent>");
  std::string text = s.tree.ReadFile(kIni);
  // The written file keeps a fixed key order: SCAN_PATH must come after 처방전스캔 and before 고객검색.
  std::size_t scan = text.find("SCAN_PATH");
  EXPECT_LT(text.find("처방전스캔"), scan);
  EXPECT_LT(scan, text.find("고객검색"));
}

// Server mode needs no main database: the defaults then go only into keys the file leaves absent or
// empty, and the password is never planted. A configured server stays as it was.
TEST(SettingConfigTest, DefaultsDoNotOverwriteAConfiguredServer) {
  startup_test::Suite s;
  // A server configuration (디비구분=1) with MAIN_DATABASE empty and EDI_DATABASE only blanks, so the
  // run has both kinds of key the defaults may fill.
  s.tree.WriteFile(kIni,
                   "[설정]\r\n디비구분=1\r\n[PATH]\r\nMAIN_DATABASE=\r\nEDI_DATABASE=  \r\n"
                   "[ODBC]\r\nServer_Name=db.pharmacy,1433\r\nDATABASE=PHARM\r\nUid=counter\r\n"
                   "PSW=s3cret\r\nDB_DRIVER=PostgreSQL Unicode\r\nCURSOR=CLIENT\r\n");
  s.LoadSettings();
  const struct {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"ODBC", "Server_Name", "db.pharmacy,1433"},
      {"ODBC", "DATABASE", "PHARM"},
      {"ODBC", "Uid", "counter"},
      {"ODBC", "PSW", "s3cret"},
      {"ODBC", "DB_DRIVER", "PostgreSQL Unicode"},
      {"ODBC", "CURSOR", "CLIENT"},
      {"설정", "디비구분", "1"},
      {"PATH", "MAIN_DATABASE", "C:\\TARNEXA\\Data\\datMain.mdb"},  // empty: written
      {"PATH", "EDI_DATABASE", "C:\\TARNEXA\\DB\\"},                // blank: written
      {"ODBC", "DSN_Name", "loc_TARN"},                             // absent: written
  };
  // The configured ODBC values come back unchanged, while the empty, blank and absent keys now
  // hold defaults.
  for (const auto& c : cases) EXPECT_EQ(Read(s, c.section, c.key), c.value) << c.key;

  startup_test::Suite fresh;  // an absent password is not written either
  fresh.LoadSettings();
  EXPECT_EQ(Read(fresh, "ODBC", "PSW"), "<absent>");
  // Uid still gets its "sa" default in a fresh file while PSW stays unwritten.
  EXPECT_EQ(Read(fresh, "ODBC", "Uid"), "sa");
}

TEST(SettingConfigTest, FileWithMainDatabaseIsLeftAlone) {
  startup_test::Suite s;
  const std::string original = "[PATH]\r\nMAIN_DATABASE=C:\\Tarnexa\\Data\\datMain.mdb\r\n";
  s.tree.WriteFile(kIni, original);
  s.LoadSettings();
  // A byte-for-byte comparison, so even line endings and key order must survive.
  EXPECT_EQ(s.tree.ReadFile(kIni), original);
  EXPECT_EQ(s.program.settings.MAIN_DATABASE, Pad("C:\\Tarnexa\\Data\\datMain.mdb", 200));
}

TEST(SettingConfigTest, DatabaseKindIsTheLeadingNumber) {
  const struct {
    const char* value;
    int32_t kind;
  } cases[] = {{"1", 1}, {"2", 2}, {"x", 0}, {"", 0}, {"1x", 1}, {"-1", -1}, {"99", 99}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    startup_test::Suite s;
    // Each file also carries 상용투약량=7 and 데일리팜=x to show that those fields parse the same way, with
    // the non-number giving 0.
    s.tree.WriteFile(kIni, std::string("[설정]\n디비구분=") + c.value +
                               "\n상용투약량=7\n데일리팜=x\n[PATH]\nMAIN_DATABASE=C:\\m.mdb\n");
    s.LoadSettings();
    EXPECT_EQ(s.program.settings.database_kind, c.kind);
    EXPECT_EQ(s.program.settings.상용투약량_number, 7);
    EXPECT_EQ(s.program.settings.데일리팜_number, 0);
  }
}

TEST(SettingConfigTest, ValuesAreCutToTheirWidths) {
  startup_test::Suite s;
  s.tree.WriteFile(kIni,
                   "[ODBC]\nServer_Name=ABCDEFGHIJKLMNOPQRSTUVWXY\nCURSOR=server\n"
                   "[설정]\n환자대기표설정=1234567\n고객검색=가나다라마바사아자차카\n"
                   "[PATH]\nMAIN_DATABASE=C:\\m.mdb\n");
  s.LoadSettings();
  const config::Settings& st = s.program.settings;
  // 25 letters cut to the 20-character width of Server_Name.
  EXPECT_EQ(st.Server_Name, "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(st.CURSOR, "server    ");  // loaded as written; only "SERVER" selects server cursors
  EXPECT_EQ(st.환자대기표설정, "123456 ");         // 7 wide, takes 6
  EXPECT_EQ(st.고객검색, "가나다라마바사아자차");  // 10 characters, not bytes
}

TEST(SettingConfigTest, BaseFolder) {
  // BaseFolder upper-cases the path and drops "\SUBPRG" in any letter case.
  EXPECT_EQ(config::BaseFolder("C:\\Tarnexa\\SUBPRG"), "C:\\TARNEXA");
  // Both "\subprg" and "\SubPrg" are removed wherever they occur, and the Hangul folder passes
  // through upper-casing unchanged.
  EXPECT_EQ(config::BaseFolder("d:\\subprg\\약국\\SubPrg\\x"), "D:\\약국\\X");
  // The match is not bound to a whole folder name: "\SUBPRG" is cut out of "\SUBPRGX", leaving
  // "C:X".
  EXPECT_EQ(config::BaseFolder("C:\\SUBPRGX"), "C:X");
}

// Files no settings file should look like: the loader goes on with defaults and never crashes.
TEST(SettingConfigTest, BadFilesGiveDefaults) {
  // A fixed seed gives the same 64 KiB of byte noise on every run.
  std::mt19937 random(7);
  std::string noise(64 * 1024, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  // One 100000-byte value, a 100000-byte line of '[' and a second oversized value, to exercise
  // long lines in both keys and section headers.
  std::string long_lines = "[ODBC]\nServer_Name=" + std::string(100000, 'S') + "\n" +
                           std::string(100000, '[') +
                           "\n[PATH]\nEDI_DATABASE=" + std::string(100000, 'E') + "\n";
  for (const std::string& bytes : {noise, long_lines}) {
    startup_test::Suite s;
    s.tree.WriteFile(kIni, bytes);
    s.LoadSettings();
    // The width of CURSOR proves the field was still padded to its default size, and no message
    // box may be raised.
    EXPECT_EQ(s.program.settings.CURSOR.size(), 10u);
    EXPECT_TRUE(s.ui.messages.empty());
  }
  startup_test::Suite s;
  // One long line with neither a section nor an '=' still leaves Uid at its padded default.
  s.tree.WriteFile(kIni, std::string(100000, 'x'));
  s.LoadSettings();
  EXPECT_EQ(s.program.settings.Uid, Pad("sa", 20));
}

TEST(SettingConfigTest, Cp949FileIsRead) {
  startup_test::Suite s;
  std::string text = "[ODBC]\r\nServer_Name=약국서버\r\n[PATH]\r\nMAIN_DATABASE=C:\\m.mdb\r\n";
  // The file is stored in CP949 bytes; the loaded name equals its UTF-8 form padded to four
  // characters.
  s.tree.WriteFile(kIni, *platform::Utf8ToCp949(text));
  s.LoadSettings();
  EXPECT_EQ(s.program.settings.Server_Name, Pad("약국서버", 20));
}

// The update-file folder with or without its trailing backslash, padded as the settings reader
// leaves it: every path made from it has exactly one separator.
TEST(SettingConfigTest, UpdateFolderWithOrWithoutItsBackslash) {
  // Without, with, and with the trailing blanks the settings reader leaves after the backslash.
  for (const char* folder : {"C:\\Tarnexa\\DB", "C:\\Tarnexa\\DB\\", "C:\\Tarnexa\\DB\\   "}) {
    SCOPED_TRACE(folder);
    config::Settings settings;
    settings.MAIN_DATABASE = "C:\\Tarnexa\\Data\\datMain.mdb";
    settings.EDI_DATABASE = folder;
    const config::Paths p = config::Paths::From(settings, "C:\\Tarnexa\\SUBPRG");
    // The trailing backslash and blanks are stripped once, so each derived file below gets exactly
    // one separator.
    EXPECT_EQ(p.update_folder, "C:\\Tarnexa\\DB");
    EXPECT_EQ(p.delivered_file, "C:\\Tarnexa\\DB\\심평원약.MDB");
    EXPECT_EQ(p.claims_dbf, "C:\\Tarnexa\\DB\\심평원약.dbf");
    // The change report folder sits beside the program folder, not inside the update folder.
    EXPECT_EQ(p.change_report_folder, "C:\\Tarnexa\\약가변동");
  }
}

}  // namespace
