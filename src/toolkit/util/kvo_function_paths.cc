// Path texts and the current directory of Kvo_Function.
#include <unistd.h>

#include <climits>

#include "toolkit/util/kvo_function.h"
#include "toolkit/util/text_trim.h"

namespace util {

namespace {

// Position of the last separator, or npos; "/" counts as "\" so that host paths split as well.
size_t LastFolderSeparator(const std::string& name) { return name.find_last_of("\\/"); }

}  // namespace

std::string Kvo_Function::FileGetPath(const std::string& file_name) {
  const size_t at = LastFolderSeparator(file_name);
  return at == std::string::npos || at == 0 ? "" : file_name.substr(0, at);
}

std::string Kvo_Function::FileGetFileName(const std::string& file_name) {
  const size_t at = LastFolderSeparator(file_name);
  return at == std::string::npos ? file_name : file_name.substr(at + 1);
}

std::string Kvo_Function::FileGetInSide확장자(const std::string& file_name) {
  const size_t at = file_name.rfind('.');
  return at == std::string::npos || at == 0 ? "" : file_name.substr(0, at);
}

int32_t Kvo_Function::SetCurrentDir(const std::string& path) const {
  const std::string host = HostPath(path);
  return !host.empty() && chdir(host.c_str()) == 0 ? 1 : 0;
}

std::string Kvo_Function::GetCurrentDir() const {
  char buffer[PATH_MAX];
  if (getcwd(buffer, sizeof(buffer)) == nullptr) return "";
  const std::string host = buffer;
  return Trim(context_.drives != nullptr ? context_.drives->ToWindows(host) : host);
}

}  // namespace util
