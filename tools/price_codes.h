#pragma once

#include <string>
#include <vector>

#include "db/status.h"

namespace tools {

// What a pharmacy product takes over from a price list: the first row of one 표준코드.
struct ListedDrug {
  std::string standard_code;
  std::string code;  // the agency's 코드, stored as the product's 연합회코드
  std::string name;
  std::string unit;
  std::string maker;
  std::string ingredient;
  std::string drug_class;
  std::string benefit_class;
  std::string start;  // YYYYMMDD text ("" when missing)
  std::string end;
  double price = 0;
};

// Reads the delivered price file (Access or SQLite) and returns one entry per non-empty 표준코드,
// in the order of the file's first row of each code.
db::Status ReadListedDrugs(const std::string& price_file, std::vector<ListedDrug>* out);

}  // namespace tools
