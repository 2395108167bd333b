// System queries of Kvo_Function.
#include <pwd.h>
#include <sql.h>
#include <sqlext.h>
#include <unistd.h>

#include <cstdlib>

#include "toolkit/util/disk_space.h"
#include "toolkit/util/kvo_function.h"
#include "toolkit/util/text_trim.h"

namespace util {

// Converts tenths of a second to milliseconds for the clock, so 5 tenths sleeps 500 ms. Nothing
// happens without a clock or when tenths is zero or negative.
void Kvo_Function::SleepX(int32_t tenths) const {
  if (context_.clock != nullptr && tenths > 0) context_.clock->SleepMs(tenths * 100);
}

std::string Kvo_Function::SysComName() const {
  char name[256] = {};
  // One byte less than the buffer is passed, so the zero-filled last byte still ends the string
  // even when the name is cut. A failed call gives "".
  if (gethostname(name, sizeof(name) - 1) != 0) return "";
  return Trim(name);
}

std::string Kvo_Function::SysUserName() const {
  passwd entry;
  passwd* found = nullptr;
  char buffer[4096];
  // Looks up the effective user's entry with the reentrant call into a local buffer. A failed
  // lookup, or one that finds no entry, falls back to the USER environment variable, and then to
  // "".
  if (getpwuid_r(geteuid(), &entry, buffer, sizeof(buffer), &found) == 0 && found != nullptr) {
    return Trim(found->pw_name);
  }
  const char* user = std::getenv("USER");
  return user != nullptr ? Trim(user) : "";
}

std::string Kvo_Function::SysWinDir() const { return "C:\\Windows"; }

std::string Kvo_Function::SysDir() const { return "C:\\Windows\\System32"; }

std::string Kvo_Function::SysWinVer() const { return ""; }

void Kvo_Function::SysProcessKill(const std::string&) const {}

void Kvo_Function::DiskSpaceGet(const std::string& drive_root, std::string* total,
                                std::string* second, std::string* third) const {
  DiskSpaceTexts texts;
  // Each output pointer may be null and is then skipped. When QueryDiskFigures yields nothing,
  // every output gets the empty default texts.
  if (auto figures = QueryDiskFigures(HostPath(drive_root)))
    texts = ComputeDiskSpaceTexts(*figures);
  if (total != nullptr) *total = texts.total;
  if (second != nullptr) *second = texts.second;
  if (third != nullptr) *third = texts.third;
}

std::string Kvo_Function::DBMdecVersion() const {
  // The driver manager answers SQL_DM_VER on a connection handle that is not connected.
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  std::string version;
  if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)) &&
      SQL_SUCCEEDED(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION,
                                  reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)) &&
      SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
    char text[64] = {};
    SQLSMALLINT length = 0;
    // The buffer is zero-filled and its full size is passed, so a successful answer is read as a
    // terminated string.
    if (SQL_SUCCEEDED(SQLGetInfo(dbc, SQL_DM_VER, text, sizeof(text), &length))) version = text;
  }
  if (dbc != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  if (env != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, env);
  return Trim(version);
}

}  // namespace util
