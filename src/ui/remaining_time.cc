/*
 * Turns elapsed time and percent done into a Korean remaining-time phrase by linear extrapolation.
 */
#include "ui/remaining_time.h"

namespace ui {

std::string RemainingTimeText(long long elapsed_ms, int percent) {
  if (percent <= 0 || percent >= 100) return "";
  // For example, 90 s at 25% gives 90000*75/25 = 270000 ms, and the rounding up below makes that 5
  // minutes.
  const long long remaining_ms = elapsed_ms * (100 - percent) / percent;
  constexpr long long kMinuteMs = 60 * 1000;
  if (remaining_ms < kMinuteMs) return "남은 시간 1분 미만";
  const long long minutes = (remaining_ms + kMinuteMs - 1) / kMinuteMs;
  if (minutes < 60) return "남은 시간 약 " + std::to_string(minutes) + "분";
  std::string text = "남은 시간 약 " + std::to_string(minutes / 60) + "시간";
  if (minutes % 60 != 0) text += " " + std::to_string(minutes % 60) + "분";
  return text;
}

}  // namespace ui
