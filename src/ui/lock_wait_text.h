#pragma once

#include <string>

namespace ui {

// The text shown while the program waits for data that another program holds locked, at start-up
// and during the update alike.
inline std::string LockWaitText(long long waited_ms, int limit_ms) {
  return "다른 프로그램이 약가 자료를 사용중입니다. 기다리는 중 ☞ " +
         std::to_string(waited_ms / 1000) + "초 / " + std::to_string((limit_ms + 999) / 1000) +
         "초";
}

}  // namespace ui
