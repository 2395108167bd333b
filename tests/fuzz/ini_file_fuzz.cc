// libFuzzer target for the settings reader: the input is a settings file; a few keys are read, one
// is written, and the written value must read back. Built by a TX_FUZZ build (scripts/fuzz.sh).

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/ini_file.h"

namespace {

const std::string& SettingsPath() {
  static const std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/tx_ini_fuzz_" + std::to_string(getpid()) + ".ini";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = SettingsPath();
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  for (const char* key : {"디비구분", "Server_Name", "k", ""}) {
    platform::ReadProfileString("설정", key, "기본값 ", 201, path);
    platform::ReadProfileString("S", key, "", 3, path);
  }
  if (platform::WriteProfileString("S", "k", "값 v", path) &&
      platform::ReadProfileString("S", "k", "", 256, path) != "값 v") {
    std::abort();  // a write that reported success and cannot be read back
  }
  return 0;
}
