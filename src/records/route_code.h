#pragma once

#include <string>

namespace records {

// A product's 복용구분 (dosage route) derived from its drug name: 0 when the name contains "내복",
// else 1 for "외용", else 2 for "주사", else 0.
int RouteCode(const std::string& name);

}  // namespace records
