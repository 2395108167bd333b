#include "config/setting_config.h"

#include <cstddef>
#include <exception>
#include <limits>

#include "config/paths.h"
#include "config/settings.h"
#include "platform/ini_file.h"
#include "platform/text.h"

namespace config {

namespace {

// Where a default comes from: a literal, or a suffix of the base folder or of the program folder.
enum class Root { kLiteral, kBase, kProgram };

struct Key {
  const char* section;
  const char* key;
  int width;   // field width in characters
  int buffer;  // buffer size handed to the reader: the value keeps buffer - 1 characters
  Root root;
  const char* default_text;
  std::string Settings::*field;
  int32_t Settings::*number = nullptr;  // numeric companion, if any
};

using S = Settings;
constexpr Root L = Root::kLiteral;
constexpr Root B = Root::kBase;
constexpr Root P = Root::kProgram;

// Every key, in reading order.
const Key kKeys[] = {
    {"설정", "디비구분", 2, 3, L, "0", &S::디비구분, &S::database_kind},
    {"PATH", "MAIN_DATABASE", 200, 201, L, "", &S::MAIN_DATABASE},
    {"PATH", "TEMP_DATABASE", 200, 201, B, "\\DB\\심평원약.dbf", &S::TEMP_DATABASE},
    {"PATH", "BACKUP_DATABASE", 200, 201, B, "\\DB\\", &S::BACKUP_DATABASE},
    {"PATH", "CONV_DATABASE", 200, 201, B, "\\DB\\", &S::CONV_DATABASE},
    {"PATH", "EDI_DATABASE", 200, 201, B, "\\DB\\", &S::EDI_DATABASE},
    {"PATH", "TRUI_PROG", 200, 201, L, "C:\\KTEDI\\UI\\BIN\\", &S::TRUI_PROG},
    {"PATH", "EDI송신", 200, 201, L, "C:\\ktedi\\tr\\GEN_IN\\", &S::EDI송신},
    {"PATH", "EDI수신", 200, 201, L, "C:\\ktedi\\tr\\INTP_OUT\\", &S::EDI수신},
    {"PATH", "SCAN_PATH", 200, 201, P, "\\SCAN\\TX5SCAN.EXE", &S::SCAN_PATH},
    {"범위", "통계", 3, 4, L, "30", &S::통계},
    {"범위", "임시", 3, 4, L, "30", &S::임시},
    {"PRINTER", "기본", 50, 51, L, "", &S::PRINTER_기본},
    {"PRINTER", "봉투", 50, 51, L, "", &S::PRINTER_봉투},
    {"PRINTER", "영수증", 50, 51, L, "", &S::PRINTER_영수증},
    {"PRINTER", "라벨", 50, 51, L, "", &S::PRINTER_라벨},
    {"PRINTER", "조제지시서", 50, 51, L, "", &S::PRINTER_조제지시서},
    {"PRINTER_CONFIG", "영수증", 20, 21, L, "", &S::PRINTER_CONFIG_영수증},
    {"PRINTER_CONFIG", "포트", 5, 6, L, "", &S::PRINTER_CONFIG_포트},
    {"PRINTER_CONFIG", "라벨용지", 10, 11, L, "A4", &S::PRINTER_CONFIG_라벨용지},
    {"통신", "모뎀포트", 5, 6, L, "", &S::모뎀포트},
    {"통신", "내선번호", 5, 6, L, "", &S::내선번호},
    {"통신", "지역번호", 5, 6, L, "", &S::지역번호},
    {"사용자", "사용자id", 20, 21, L, "관리자", &S::사용자id},
    {"사용자", "LoginPs", 20, 21, L, "", &S::LoginPs},
    {"사용자", "PSSave", 2, 3, L, "", &S::PSSave},
    {"화면설정", "입력화면", 100, 101, L, "", &S::입력화면},
    {"설정", "담당자", 12, 13, L, "", &S::담당자},
    {"설정", "약속처방", 10, 11, L, "", &S::약속처방},
    {"설정", "시간외체크", 10, 11, L, "", &S::시간외체크},
    {"설정", "DI", 14, 15, L, "", &S::DI},
    {"설정", "자료전송방법", 20, 21, L, "", &S::자료전송방법},
    {"설정", "사용기한", 10, 11, L, "", &S::사용기한},
    {"설정", "ATC", 10, 11, L, "", &S::ATC},
    {"설정", "입력모드", 10, 11, L, "", &S::입력모드},
    {"설정", "약품사용", 20, 21, L, "", &S::약품사용},
    {"설정", "출력방법", 20, 21, L, "", &S::출력방법},
    {"설정", "보험확인범위", 5, 6, L, "", &S::보험확인범위},
    {"설정", "시간외전", 2, 3, L, "09", &S::시간외전},
    {"설정", "시간외후", 2, 3, L, "20", &S::시간외후},
    {"설정", "시간외토전", 2, 3, L, "09", &S::시간외토전},
    {"설정", "시간외토후", 2, 3, L, "15", &S::시간외토후},
    {"설정", "처방전스캔", 2, 3, L, "0", &S::처방전스캔},
    {"설정", "고객검색", 10, 11, L, "기본검색", &S::고객검색},
    {"설정", "상품검색", 12, 13, L, "시작문자", &S::상품검색},
    {"설정", "보험종류선택", 10, 11, L, "1", &S::보험종류선택},
    {"설정", "비보험위치", 10, 11, L, "1", &S::비보험위치},
    {"설정", "처방검색", 10, 11, L, "1", &S::처방검색},
    {"설정", "영수증프린트모델", 2, 3, L, "0", &S::영수증프린트모델},
    {"PRINTER", "봉투Type", 10, 11, L, "A", &S::PRINTER_봉투Type},
    {"설정", "환자대기표설정", 7, 7, L, "미설정", &S::환자대기표설정},
    {"ODBC", "DATABASE", 20, 21, L, "TARN", &S::DATABASE},
    {"ODBC", "DB_DRIVER", 30, 31, L, "", &S::DB_DRIVER},
    {"ODBC", "DSN_Name", 20, 21, L, "loc_TARN", &S::DSN_Name},
    {"ODBC", "PSW", 20, 21, L, "KQZV", &S::PSW},
    {"ODBC", "Server_Name", 20, 21, L, "", &S::Server_Name},
    {"ODBC", "Uid", 20, 21, L, "sa", &S::Uid},
    {"ODBC", "CURSOR", 10, 11, L, "SERVER", &S::CURSOR},
    {"설정", "종별발행기관설정", 7, 7, L, "", &S::종별발행기관설정},
    {"메세지", "영수증", 255, 256, L, "", &S::메세지_영수증},
    {"설정", "조제복약포커스", 2, 3, L, "0", &S::조제복약포커스},
    {"ODBC", "NETWORK", 2, 3, L, "0", &S::NETWORK},
    {"설정", "봉투금액", 10, 11, L, "0", &S::봉투금액},
    {"설정", "봉투금액적용일", 10, 11, L, "2003-07-01", &S::봉투금액적용일},
    {"설정", "약품출력", 2, 3, L, "1", &S::약품출력},
    {"설정", "발행기관별설정", 2, 3, L, "1", &S::발행기관별설정},
    {"설정", "약품출력", 2, 3, L, "1", &S::약품출력_2},
    {"설정", "0원처방출력", 2, 3, L, "1", &S::zero원처방출력},
    {"설정", "임시등록", 2, 3, L, "0", &S::임시등록},
    {"설정", "사후관리", 2, 3, L, "0", &S::사후관리},
    {"설정", "상용투약량", 2, 3, L, "0", &S::상용투약량, &S::상용투약량_number},
    {"설정", "자동백업방법", 2, 3, L, "0", &S::자동백업방법, &S::자동백업방법_number},
    {"설정", "자동백업요_일", 2, 3, L, "0", &S::자동백업요_일},
    {"설정", "데일리팜", 2, 3, L, "0", &S::데일리팜, &S::데일리팜_number},
};

// Keys written back when the file names no main database, in writing order. `field` names the
// key whose default is written; `value` replaces that default where the suite writes another.
struct WriteBack {
  const char* section;
  const char* key;
  std::string Settings::*field;
  const char* value = nullptr;
};

const WriteBack kWriteBack[] = {
    {"PATH", "MAIN_DATABASE", &S::MAIN_DATABASE},  // base + "\Data\datMain.mdb", see below
    {"PATH", "TEMP_DATABASE", &S::TEMP_DATABASE},
    {"PATH", "BACKUP_DATABASE", &S::BACKUP_DATABASE},
    {"PATH", "CONV_DATABASE", &S::CONV_DATABASE},
    {"PATH", "EDI_DATABASE", &S::EDI_DATABASE},
    {"PATH", "TRUI_PROG", &S::TRUI_PROG},
    {"PATH", "EDI송신", &S::EDI송신},
    {"PATH", "EDI수신", &S::EDI수신},
    {"범위", "통계", &S::통계},
    {"범위", "임시", &S::임시},
    {"PRINTER", "기본", &S::PRINTER_기본},
    {"PRINTER", "봉투", &S::PRINTER_봉투},
    {"PRINTER", "영수증", &S::PRINTER_영수증},
    {"PRINTER", "라벨", &S::PRINTER_라벨},
    {"PRINTER", "조제지시서", &S::PRINTER_조제지시서},
    {"PRINTER_CONFIG", "영수증", &S::PRINTER_CONFIG_영수증},
    {"PRINTER_CONFIG", "포트", &S::PRINTER_CONFIG_포트},
    {"PRINTER_CONFIG", "라벨용지", &S::PRINTER_CONFIG_라벨용지},
    {"설정", "담당자", &S::담당자},
    {"설정", "약속처방", &S::약속처방},
    {"통신", "모뎀포트", &S::모뎀포트},
    {"통신", "내선번호", &S::내선번호},
    {"통신", "지역번호", &S::지역번호},
    {"설정", "시간외체크", &S::시간외체크},
    {"설정", "DI", &S::DI},
    {"설정", "자료전송방법", &S::자료전송방법},
    {"설정", "사용기한", &S::사용기한},
    {"설정", "ATC", &S::ATC},
    {"설정", "입력모드", &S::입력모드},
    {"설정", "약품사용", &S::약품사용},
    {"설정", "출력방법", &S::출력방법},
    {"설정", "보험확인범위", &S::보험확인범위},
    {"설정", "시간외전", &S::시간외전},
    {"설정", "시간외후", &S::시간외후},
    {"설정", "시간외토전", &S::시간외토전},
    {"설정", "시간외토후", &S::시간외토후},
    {"설정", "처방전스캔", &S::처방전스캔},
    {"설정", "SCAN_PATH", &S::SCAN_PATH},  // read from PATH, written into 설정
    {"설정", "고객검색", &S::고객검색},
    {"설정", "상품검색", &S::상품검색},
    {"설정", "보험종류선택", &S::보험종류선택},
    {"설정", "비보험위치", &S::비보험위치},
    {"설정", "처방검색", &S::처방검색},
    {"설정", "영수증프린트모델", &S::영수증프린트모델},
    {"설정", "환자대기표설정", &S::환자대기표설정},
    {"ODBC", "DATABASE", &S::DATABASE},
    {"ODBC", "DB_DRIVER", &S::DB_DRIVER},
    {"ODBC", "DSN_Name", &S::DSN_Name},
    {"ODBC", "PSW", &S::PSW},
    {"ODBC", "Server_Name", &S::Server_Name},
    {"ODBC", "Uid", &S::Uid},
    {"ODBC", "CURSOR", &S::CURSOR, "SERVER"},
    {"설정", "종별발행기관설정", &S::종별발행기관설정},
    {"설정", "영수증세부내역", &S::약품출력_2, "1"},
    {"설정", "0원처방출력", &S::zero원처방출력},
    {"설정", "임시등록", &S::임시등록},
    {"설정", "사후관리", &S::사후관리},
    {"설정", "상용투약량", &S::상용투약량},
    {"설정", "자동백업방법", &S::자동백업방법},
    {"설정", "자동백업요_일", &S::자동백업요_일},
};

std::size_t Utf8Length(const std::string& text) {
  std::size_t count = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80) ++count;
  }
  return count;
}

// The text as a fixed-width field holds it: cut to `width` characters, padded with blanks.
std::string FixedWidth(const std::string& text, int width) {
  std::string field = platform::Utf8Prefix(text, static_cast<std::size_t>(width));
  std::size_t length = Utf8Length(field);
  if (length < static_cast<std::size_t>(width)) field.append(width - length, ' ');
  return field;
}

std::string WithoutNuls(std::string text) {
  std::erase(text, '\0');
  return text;
}

std::string DefaultOf(const Key& key, const std::string& base, const std::string& program_folder) {
  switch (key.root) {
    case Root::kBase:
      return base + key.default_text;
    case Root::kProgram:
      return program_folder + key.default_text;
    case Root::kLiteral:
      break;
  }
  return key.default_text;
}

void Load(const std::string& ini, const std::string& program_folder, Settings& settings,
          Settings& defaults) {
  const std::string base = BaseFolder(program_folder);
  for (const Key& key : kKeys) {
    std::string default_text = DefaultOf(key, base, program_folder);
    defaults.*key.field = default_text;
    settings.*key.field = FixedWidth("", key.width);
    std::string value = platform::ReadProfileString(key.section, key.key, default_text,
                                                    static_cast<std::size_t>(key.buffer), ini);
    settings.*key.field = FixedWidth(WithoutNuls(value), key.width);
    if (key.number != nullptr) settings.*key.number = LeadingNumber(settings.*key.field);
  }
}

// True when the file gives `key` a value of its own (present and not blank).
bool HasValue(const std::string& ini, const char* section, const char* key) {
  // The widest field is 255 characters; any value at all is enough here.
  std::string value = platform::ReadProfileString(section, key, "", 2, ini);
  return !CleanSetting(value).empty();
}

// Writes the defaults when the file names no main database, into the keys the file leaves absent
// or empty only: a file shared by the suite may name no main database (server mode needs none) and
// still carry a configured server, which must not be overwritten. The server password has no
// default worth planting in a shared file in the clear, so it is never written. Like the suite's
// own loader, a key that cannot be written is passed over: the settings of this run are loaded.
void WriteDefaults(const std::string& ini, const std::string& program_folder,
                   const Settings& settings, const Settings& defaults) {
  std::string main_database_setting = settings.MAIN_DATABASE;
  if (!CleanSetting(main_database_setting).empty()) return;
  const std::string main_database = BaseFolder(program_folder) + "\\Data\\datMain.mdb";
  for (const WriteBack& entry : kWriteBack) {
    if (entry.field == &Settings::PSW || HasValue(ini, entry.section, entry.key)) continue;
    std::string value = entry.value != nullptr ? entry.value : defaults.*entry.field;
    if (entry.field == &Settings::MAIN_DATABASE) value = main_database;
    platform::WriteProfileString(entry.section, entry.key, value, ini);
  }
}

}  // namespace

std::string BaseFolder(const std::string& program_folder) {
  std::string upper = program_folder;
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  const std::string marker = "\\SUBPRG";
  std::string base;
  std::size_t from = 0;
  for (std::size_t at; (at = upper.find(marker, from)) != std::string::npos;
       from = at + marker.size()) {
    base.append(upper, from, at - from);
  }
  base.append(upper, from, std::string::npos);
  return base;
}

int32_t LeadingNumber(const std::string& text) {
  std::size_t i = 0;
  auto blank = [&](std::size_t k) {
    return k < text.size() && (text[k] == ' ' || text[k] == '\t' || text[k] == '\0');
  };
  while (blank(i)) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (blank(i)) continue;
    if (text[i] < '0' || text[i] > '9') break;
    value = value * 10 + (text[i] - '0');
    if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
  }
  return static_cast<int32_t>(negative ? -value : value);
}

SettingsLoad Setting_Config(const std::string& ini_host_path, const std::string& program_folder,
                            Settings& settings, report::ErrorReporter& errors) {
  SettingsLoad load;
  load.file = CheckSettingsFile(ini_host_path);
  try {
    Settings defaults;
    Load(ini_host_path, program_folder, settings, defaults);
    if (load.file.state != SettingsFileCheck::State::kUnusable) {
      WriteDefaults(ini_host_path, program_folder, settings, defaults);
    }
  } catch (const std::exception& error) {
    // Start-up goes on with what was loaded unless the record itself cannot be written.
    errors.Report("modDefine:Setting_Config", report::Failure::FromException(error));
  }
  if (load.file.state == SettingsFileCheck::State::kMissing) {
    load.defaults_created =
        CheckSettingsFile(ini_host_path).state == SettingsFileCheck::State::kFile;
  }
  return load;
}

}  // namespace config
