/*
 * Turns a change kind into its Korean name, and formats fixed-point money in ten-thousandths of a
 * won as grouped text with trailing zero decimals dropped.
 */
#include "ui/price_changes.h"

#include <cstdlib>

namespace ui {

const char* KindName(PriceChange::Kind kind) {
  switch (kind) {
    case PriceChange::Kind::kRaised:
      return "인상";
    case PriceChange::Kind::kCut:
      return "인하";
    case PriceChange::Kind::kOther:
      return "급여변경";
    case PriceChange::Kind::kAdded:
      return "추가";
    case PriceChange::Kind::kDropped:
      return "삭제";
  }
  return "";
}

std::string MoneyText(Money money) {
  const bool negative = money < 0;
  // Negating as an unsigned value keeps the most negative amount in range.
  const uint64_t magnitude = negative ? -static_cast<uint64_t>(money) : money;
  std::string whole = std::to_string(magnitude / 10000);
  for (int at = static_cast<int>(whole.size()) - 3; at > 0; at -= 3) whole.insert(at, ",");
  // Adding 10000 pads to four digits: -12345678 gives whole "1,234" and fraction "5678", so
  // "-1,234.5678"; 10050 gives "0050", cut to "005", so "1.005"; 10000 gives "1".
  std::string fraction = std::to_string(10000 + magnitude % 10000).substr(1);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  return (negative ? "-" : "") + whole + (fraction.empty() ? "" : "." + fraction);
}

}  // namespace ui
