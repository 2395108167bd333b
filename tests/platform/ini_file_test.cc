/*
 * Tests for ReadProfileString and WriteProfileString on a settings file kept at kIni in a
 * SuiteTree. Reads follow Windows rules: names match ignoring case, values are trimmed and
 * unquoted, and results are cut to the buffer size. A write changes or adds one key and keeps
 * every other line, the file's encoding (CP949, UTF-8, UTF-16 in either byte order) and its
 * line-end style. Other tests cover failed writes that leave the file whole, special files that
 * must not block, a very large line, a same-size rewrite, and inputs found by the fuzz target.
 */
#include "platform/ini_file.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

#include "platform/text.h"
#include "support/ends_within.h"
#include "support/suite_tree.h"

namespace platform {
namespace {

// The doubled separator is collapsed by the drive map, so this names the same file as the path
// with a single separator.
constexpr char kIni[] = "C:\\Tarnexa\\\\TX6SYS.INI";

class IniFileTest : public ::testing::Test {
 protected:
  // Returns the host path, which the tests pass to WriteProfileString.
  std::string Write(const std::string& bytes) {
    tree_.WriteFile(kIni, bytes);
    return tree_.Host(kIni);
  }
  // The default "DEF" tells a missing key apart from an empty value. The size acts like a Windows
  // buffer size.
  std::string Read(const std::string& section, const std::string& key, std::size_t size = 256,
                   const std::string& def = "DEF") {
    return ReadProfileString(section, key, def, size, tree_.Host(kIni));
  }
  testing_support::SuiteTree tree_;
};

// Blanks around section brackets, keys and values are trimmed. A value wrapped in matching quotes
// of either kind loses them and keeps its inner blanks. A lone or mismatched quote is kept as
// written. The first of two duplicate keys wins. A line starting with ";" is never a key.
TEST_F(IniFileTest, ReadsWithWindowsRules) {
  Write(
      "; comment=not a key\r\n"
      "[PATH]\r\n"
      "MAIN_DATABASE = C:\\Tarnexa\\Data\\datMain.mdb  \r\n"
      "Quoted=\"  spaced  \"\r\n"
      "Single='x'\r\n"
      "Lonely=\"\r\n"
      "Mixed=\"a'\r\n"
      "Empty=\r\n"
      "Dup=first\r\n"
      "Dup=second\r\n"
      "  [ 설정 ]  \r\n"
      "디비구분=1\r\n"
      "상호=타르넥사약국\r\n"
      "[ODBC]\r\n"
      "Server_Name=abcdefghijklmnopqrstuvwxy\r\n");
  // A size of n returns at most n-1 characters. So 21 gives the first 20 letters, 4 gives three
  // Korean syllables, and 1 or 0 give an empty string.
  struct Case {
    const char* section;
    const char* key;
    std::size_t size;
    const char* expected;
  } cases[] = {
      {"path", "main_database", 201, "C:\\Tarnexa\\Data\\datMain.mdb"},
      {"PATH", "Quoted", 256, "  spaced  "},
      {"PATH", "Single", 256, "x"},
      {"PATH", "Lonely", 256, "\""},
      {"PATH", "Mixed", 256, "\"a'"},
      {"PATH", "Empty", 256, ""},
      {"PATH", "Dup", 256, "first"},
      {"PATH", "comment", 256, "DEF"},
      {"PATH", "; comment", 256, "DEF"},
      {"설정", "디비구분", 3, "1"},
      {"설정", "상호", 4, "타르넥"},  // cut counts characters, not bytes
      {"ODBC", "SERVER_NAME", 21, "abcdefghijklmnopqrst"},
      {"ODBC", "Server_Name", 1, ""},
      {"ODBC", "Server_Name", 0, ""},
      {"ODBC", "Missing", 256, "DEF"},
      {"Nowhere", "Server_Name", 256, "DEF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Read(c.section, c.key, c.size), c.expected) << c.section << "/" << c.key;
  }
}

// The default is trimmed and cut like a value: "관리자님" with size 3 becomes "관리".
TEST_F(IniFileTest, DefaultLosesTrailingBlanksAndIsCut) {
  EXPECT_EQ(ReadProfileString("a", "b", "C:\\DB\\ ", 201, tree_.Host("C:\\none.ini")), "C:\\DB\\");
  EXPECT_EQ(ReadProfileString("a", "b", "관리자님", 3, tree_.Host("C:\\none.ini")), "관리");
  EXPECT_FALSE(tree_.Exists("C:\\none.ini")) << "reading creates nothing";
  // A folder in place of the file reads as a missing file.
  std::filesystem::create_directories(tree_.Host("C:\\folder.ini"));
  EXPECT_EQ(ReadProfileString("a", "b", "d", 10, tree_.Host("C:\\folder.ini")), "d");
}

// LF-only lines work, and so does a last line with no line end. A size of 11 cuts the
// 100000-character value to 10 characters.
TEST_F(IniFileTest, AcceptsLfLineEndsAndLongLines) {
  std::string long_value(100000, 'x');
  Write("[A]\nlong=" + long_value + "\nnext=1\n[B]\nk=v");
  EXPECT_EQ(Read("A", "long", 200000), long_value);
  EXPECT_EQ(Read("A", "long", 11), "xxxxxxxxxx");
  EXPECT_EQ(Read("A", "next"), "1");
  EXPECT_EQ(Read("B", "k"), "v");
}

// The fixed seed makes the rounds repeatable. Every third round puts the bytes under "[S]\r\nk="
// so they are parsed as a value. Whatever the bytes, the value read must be valid UTF-8, and a
// later write must still succeed and read back.
TEST_F(IniFileTest, RandomBytesNeverCrash) {
  std::mt19937 random(42);
  for (int round = 0; round < 30; ++round) {
    std::string bytes(1 + random() % 5000, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    if (round % 3 == 0) bytes = "[S]\r\nk=" + bytes;
    Write(bytes);
    std::string value = Read("S", "k", 100);
    EXPECT_TRUE(IsValidUtf8(value));
    EXPECT_TRUE(WriteProfileString("S", "k", "v", tree_.Host(kIni)));
    EXPECT_EQ(Read("S", "k"), "v");
  }
}

TEST_F(IniFileTest, InputsFoundByTheFuzzerAreReadSafely) {
  // The flush at the end of a CP949 conversion failed and the byte count went below zero: iconv
  // was then asked to read far past the text (AddressSanitizer: negative-size-param).
  const std::string cp949_flush(
      "\x3b\x20\xbc\xb3\x3f\x5b\xf2\xf5\xa4\xb7\xa2\xe8\x0a\x4d\x6d\x64"
      "\x09\x00\x00\x00\x62\x22\x0d\xfe\xd7\x0a\x5b\xbc\xb3\xc1\xa4\x5d"
      "\x0d\x0a\xb5\xf0\xba\xf1\xad\xb8\x0a\x5b\xbc\xb3\xc1\xa4\x5d\xba"
      "\xd0\x3d\x33\x0d\x53\x0a\x4f\x44\x42\x0d\x0a\x5b\xbc\x02\x00\x00"
      "\x00\x00\x00\x00\x00\xb3\xc1\xa4\x5d\x0d\x00\x00\x00\x6d\xf1\xb1"
      "\x0d\x0a\x53\x43\x3d\x0a\x5b\x2c\x31\x19\x31\x41\x0d\x0a\x3f",
      95);
  // The 95-byte length is passed explicitly because the bytes contain NULs, which would end a
  // plain C string early.
  Write(cp949_flush);
  EXPECT_TRUE(IsValidUtf8(Read("S", "k")));
  EXPECT_TRUE(WriteProfileString("S", "k", "v", tree_.Host(kIni)));
  EXPECT_EQ(Read("S", "k"), "v");
}

// A file without a BOM that holds CP949 is read as UTF-8 and written back in CP949. The value is
// replaced in place, and a new key goes at the end of its section. The whole file is compared byte
// for byte.
TEST_F(IniFileTest, Cp949FileIsReadAndStaysCp949) {
  std::string head = *Utf8ToCp949("[설정]\r\n디비구분=0\r\n사용자id=관리자\r\n");
  std::string tail = *Utf8ToCp949("[ODBC]\r\nDATABASE=TARN\r\n");
  std::string host = Write(head + tail);
  EXPECT_EQ(Read("설정", "사용자id"), "관리자");

  ASSERT_TRUE(WriteProfileString("설정", "디비구분", "약국1", host));
  ASSERT_TRUE(WriteProfileString("ODBC", "Uid", "사용자", host));
  EXPECT_EQ(
      tree_.ReadFile(kIni),
      *Utf8ToCp949("[설정]\r\n디비구분=약국1\r\n사용자id=관리자\r\n[ODBC]\r\nDATABASE=TARN\r\n"
                   "Uid=사용자\r\n"));
  EXPECT_EQ(Read("설정", "디비구분"), "약국1");
  // A character CP949 cannot hold would turn the file into a mix: the write is refused.
  EXPECT_FALSE(WriteProfileString("ODBC", "Uid", "😀", host));
  EXPECT_EQ(Read("ODBC", "Uid"), "사용자");
}

// The matched key keeps its indentation and the blank before "=". Its whole old value, " ; tail"
// included, is replaced. A new key goes after its section's last key, ahead of a trailing comment
// and blank lines. A last line without a line end gets one. A new section is appended at the end
// of the file.
TEST_F(IniFileTest, WriteChangesOneKeyAndKeepsEveryOtherLine) {
  std::string host = Write(
      "; settings\r\n[PATH]\r\n  Main_Database = old ; tail\r\nTEMP_DATABASE=t\r\n\r\n"
      "[설정]\r\n디비구분=0\r\n; trailing note\r\n\r\n[ODBC]\r\nUid=sa");
  ASSERT_TRUE(WriteProfileString("path", "MAIN_DATABASE", "C:\\new.mdb", host));
  ASSERT_TRUE(WriteProfileString("설정", "데일리팜", "1", host));
  ASSERT_TRUE(WriteProfileString("ODBC", "PSW", "x", host));
  ASSERT_TRUE(WriteProfileString("신규", "키", "값", host));
  EXPECT_EQ(tree_.ReadFile(kIni),
            "; settings\r\n[PATH]\r\n  Main_Database =C:\\new.mdb\r\nTEMP_DATABASE=t\r\n\r\n"
            "[설정]\r\n디비구분=0\r\n데일리팜=1\r\n; trailing note\r\n\r\n[ODBC]\r\nUid=sa\r\n"
            "PSW=x\r\n[신규]\r\n키=값\r\n");
}

// Lines are split at LF: a key added after a last line that ends in a bare CR was glued to it and
// could not be read back (found by the settings fuzz target).
TEST_F(IniFileTest, KeyAddedAfterALastLineEndingInABareCrReadsBack) {
  // A last line ending in CR gains only the LF it lacks. The new line then takes the file's own
  // line end: CRLF in most cases, LF in the third case, whose first line ends in LF. A file with
  // no LF at all gets CRLF.
  struct Case {
    const char* file;
    const char* section;
    const char* written;
  } cases[] = {
      {"[S]\r\nk=1\r", "S", "[S]\r\nk=1\r\nj=2\r\n"},         // the key's section is last
      {"[S]\r\nk=1\r", "T", "[S]\r\nk=1\r\n[T]\r\nj=2\r\n"},  // a new section
      {"[S]\nk=1\r", "S", "[S]\nk=1\r\nj=2\n"},
      {"[S]\r\nk=1", "S", "[S]\r\nk=1\r\nj=2\r\n"},  // no line end at all
      {"\r", "T", "\r\n[T]\r\nj=2\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string host = Write(c.file);
    ASSERT_TRUE(WriteProfileString(c.section, "j", "2", host));
    EXPECT_EQ(Read(c.section, "j"), "2");
    EXPECT_EQ(tree_.ReadFile(kIni), c.written);
    if (std::string(c.file).find("k=1") != std::string::npos) {
      EXPECT_EQ(Read("S", "k"), "1");
    }
  }
}

// A file that does not exist is created with CRLF line ends and no BOM.
TEST_F(IniFileTest, WriteKeepsLfStyleAndNewFileIsUtf8WithCrLf) {
  std::string host = Write("[A]\nk=1\n");
  ASSERT_TRUE(WriteProfileString("A", "j", "2", host));
  EXPECT_EQ(tree_.ReadFile(kIni), "[A]\nk=1\nj=2\n");

  std::string fresh = tree_.Host("C:\\Tarnexa\\new.ini");
  ASSERT_TRUE(WriteProfileString("설정", "담당자", "홍길동", fresh));
  EXPECT_EQ(tree_.ReadFile("C:\\Tarnexa\\new.ini"), "[설정]\r\n담당자=홍길동\r\n");
}

// A value with line breaks could inject new lines or sections, so it is refused, as are a section
// name with LF and an empty key. The file bytes stay unchanged.
TEST_F(IniFileTest, RefusesLineBreaksInNamesAndValues) {
  std::string host = Write("[A]\r\nk=1\r\n");
  EXPECT_FALSE(WriteProfileString("A", "k", "1\r\n[B]\r\nx=y", host));
  EXPECT_FALSE(WriteProfileString("A\n", "k", "1", host));
  EXPECT_FALSE(WriteProfileString("A", "", "1", host));
  EXPECT_EQ(tree_.ReadFile(kIni), "[A]\r\nk=1\r\n");
}

// Both paths fail because no file can ever be created there: one lies below a regular file and one
// lies in a missing folder.
TEST_F(IniFileTest, FailedWriteLeavesFileWhole) {
  std::string host = Write("[A]\r\nk=1\r\n");
  // A path below a regular file can never be written, whatever rights the test has.
  EXPECT_FALSE(WriteProfileString("A", "k", "2", host + "/sub.ini"));
  EXPECT_FALSE(WriteProfileString("A", "k", "2", tree_.Host("C:\\Missing\\x.ini")));

  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  std::string folder = std::filesystem::path(host).parent_path();
  chmod(folder.c_str(), 0555);
  EXPECT_FALSE(WriteProfileString("A", "k", "2", host));
  // Write permission is given back before the checks, since removing entries from the folder later
  // needs it.
  chmod(folder.c_str(), 0755);
  EXPECT_EQ(tree_.ReadFile(kIni), "[A]\r\nk=1\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                          std::filesystem::directory_iterator()),
            1)
      << "no temporary file left behind";
}

using testing_support::EndsWithin;

// The parent folder is created first because mkfifo makes no folders. Opening a FIFO that has no
// writer would block, and /dev/zero never ends. EndsWithin requires the default read and the
// refused write to finish within 10 s.
TEST_F(IniFileTest, SpecialFilesReadAsMissingAndAreNotWritten) {
  std::string fifo = tree_.Host("C:\\fifo.ini");
  std::filesystem::create_directories(std::filesystem::path(fifo).parent_path());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string device = tree_.Host("C:\\device.ini");
  std::filesystem::create_symlink("/dev/zero", device);
  for (const std::string& path : {fifo, device}) {
    EXPECT_TRUE(EndsWithin(10, [&] {
      return ReadProfileString("A", "k", "def", 10, path) == "def" &&
             !WriteProfileString("A", "k", "v", path);
    })) << path;
  }
}

// 20 << 20 is 20971520 bytes of "x" on one line. Sixty reads from [B] and one read from [A] must
// all finish within the 15-second bound, which is what checks the name's claim. A size of 4 gives
// "xxx".
TEST_F(IniFileTest, AHugeLineIsParsedOnceNotOncePerKey) {
  std::string keys;
  for (int i = 0; i < 60; ++i) keys += "k" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
  Write("[A]\r\nbig=" + std::string(20 << 20, 'x') + "\r\n[B]\r\n" + keys);
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 60; ++i) EXPECT_EQ(Read("B", "k" + std::to_string(i)), std::to_string(i));
  EXPECT_EQ(Read("A", "big", 4), "xxx");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
}

// Opening with in|out overwrites without truncating, so the file keeps its size and only "1"
// becomes "2". The second read must still see the new value.
TEST_F(IniFileTest, ARewriteOfTheSameSizeIsSeenAtOnce) {
  std::string host = Write("[A]\r\nk=1\r\n");
  EXPECT_EQ(Read("A", "k"), "1");
  std::ofstream(host, std::ios::in | std::ios::out | std::ios::binary) << "[A]\r\nk=2\r\n";
  EXPECT_EQ(Read("A", "k"), "2");
}

// Both byte orders are checked, each with its BOM. Writes keep the same BOM and byte order. Unlike
// CP949, UTF-16 can hold the emoji, so that write is accepted. The key is found ignoring case
// ("uid").
TEST_F(IniFileTest, Utf16FilesAreReadAndStayUtf16) {
  for (bool big_endian : {false, true}) {
    const std::string bom = big_endian ? "\xFE\xFF" : "\xFF\xFE";
    auto utf16 = [&](const std::string& text) { return bom + *Utf8ToUtf16(text, big_endian); };
    std::string host = Write(utf16("[설정]\r\n디비구분=1\r\n상호=\"타르넥사 약국\"\r\n"));
    EXPECT_EQ(Read("설정", "디비구분"), "1");
    EXPECT_EQ(Read("설정", "상호"), "타르넥사 약국");
    ASSERT_TRUE(WriteProfileString("설정", "디비구분", "2", host));
    ASSERT_TRUE(WriteProfileString("ODBC", "Uid", "관리자😀", host));
    EXPECT_EQ(tree_.ReadFile(kIni),
              utf16("[설정]\r\n디비구분=2\r\n상호=\"타르넥사 약국\"\r\n[ODBC]\r\nUid=관리자😀\r\n"))
        << (big_endian ? "big-endian" : "little-endian");
    EXPECT_EQ(Read("ODBC", "uid"), "관리자😀");
  }
}

}  // namespace
}  // namespace platform
