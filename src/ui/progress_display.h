#pragma once

#include <string>

namespace ui {

// The number formed by the first four characters of the percentage's decimal text.
int CutPercentage(int percent);

// The text the progress display prints: "45%" with no caption, "상품(45%)" with one.
std::string ProgressText(int percent, const std::string& caption);

// Where the text goes, in the box's scale of 100 units across: 50 minus half the text width,
// minus 3 for a bare percentage or 10 with a caption; `text_width_units` is the text's width in
// those units. Vertical placement is (box height - text height) / 2 in pixels.
double ProgressTextX(double text_width_units, bool has_caption);
int ProgressTextY(int box_height, int text_height);

}  // namespace ui
