/*
 * Computes the progress display's text and where that text goes in its box.
 */
#include "ui/progress_display.h"

namespace ui {

int CutPercentage(int percent) {
  // For example 12345 gives "1234", hence 1234, while 45 stays 45.
  std::string digits = std::to_string(percent).substr(0, 4);
  return std::stoi(digits);
}

std::string ProgressText(int percent, const std::string& caption) {
  std::string number = std::to_string(percent);
  if (caption.empty()) return number + "%";
  return caption + "(" + number + "%)";
}

double ProgressTextX(double text_width_units, bool has_caption) {
  return 50.0 - text_width_units / 2.0 - (has_caption ? 10.0 : 3.0);
}

int ProgressTextY(int box_height, int text_height) { return (box_height - text_height) / 2; }

}  // namespace ui
