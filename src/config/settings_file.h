#pragma once

#include <string>

namespace config {

// The settings reader reads no file larger than this (a settings file is a few kilobytes).
inline constexpr long long kMaxSettingsFileBytes = 64LL << 20;

// What lies at the settings file's place before the loader reads it. The loader makes a missing
// file from the defaults; anything else that cannot be read as settings is told as what it is and
// is never replaced (a link that points nowhere would otherwise become a local file of defaults,
// and the suite's shared settings would silently part ways).
struct SettingsFileCheck {
  enum class State {
    kFile,      // a regular file that can be read
    kMissing,   // nothing at that name
    kUnusable,  // something else: `problem` says what
  };
  State state = State::kFile;
  std::string problem;  // a Korean sentence, e.g. "가리키는 곳이 없는 링크입니다 (→ /srv/x.ini)"
};

SettingsFileCheck CheckSettingsFile(const std::string& host_path);

}  // namespace config
