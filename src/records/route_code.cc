/*
 * Maps a drug name to a route code by the first of three substrings found.
 */
#include "records/route_code.h"

namespace records {

int RouteCode(const std::string& name) {
  if (name.find("내복") != std::string::npos) return 0;
  if (name.find("외용") != std::string::npos) return 1;
  if (name.find("주사") != std::string::npos) return 2;
  return 0;
}

}  // namespace records
