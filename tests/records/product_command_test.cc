// tx-product's commands on both stores: a look-up with the price in effect and the stock, and a
// corrected price period saved into the table and the product.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "record_store_fixture.h"
#include "staff/product_command.h"

namespace {

using testing_support::RecordStoreTest;
using testing_support::StoreKind;

// Runs tx-product in process. A parse failure fails the test and shows its message; otherwise the
// command's output and exit status are returned.
class ProductCommandTest : public RecordStoreTest {
 protected:
  int Run(const std::vector<std::string>& args, std::string* output) {
    staff::ProductCommand command;
    std::string error;
    EXPECT_TRUE(staff::ParseProductCommand(args, &command, &error)) << error;
    std::ostringstream out;
    // Output goes to a string stream so the tests can search it, and the command works on the
    // fixture's store.
    const int status = staff::RunProductCommand(command, Context(), out);
    *output = out.str();
    return status;
  }
};

TEST_P(ProductCommandTest, FindsAProductWithItsPriceOnADateAndItsStock) {
  // One product priced 100 over 20240101–20241231 with carried stock 12, plus an agency period at
  // 120 from 20250101.
  AddProduct({{"상품코드", "0000000007"},
              {"상품명", "타이레놀"},
              {"바코드", "8801"},
              {"연합회코드", "641900010"},
              {"기준일자1", "20240101"},
              {"기준일자2", "20241231"},
              {"약가1", 100.0},
              {"이월재고", 12.0},
              {"바코드구분", 0}});
  AddPeriod("DBF심평원약", "641900010", 20250101, 99991231, 120, "타이레놀");
  std::string output;
  // A dashed date is accepted. The output shows the price in effect followed by the date in
  // compact form.
  EXPECT_EQ(Run({"find", "--barcode", "8801", "--date", "2024-06-01"}, &output), 0);
  EXPECT_NE(output.find("적용약가\t100 (20240601)"), std::string::npos) << output;
  EXPECT_NE(output.find("현재고\t12"), std::string::npos) << output;
  // Looked up by insurance code, a date after the product's own period takes the agency period's
  // 120.
  EXPECT_EQ(Run({"find", "--insurance", "641900010", "--date", "20250301"}, &output), 0);
  EXPECT_NE(output.find("적용약가\t120"), std::string::npos) << output;
  // An unknown product code gives status 3.
  EXPECT_EQ(Run({"find", "--code", "0000000099"}, &output), 3);
}

TEST_P(ProductCommandTest, SavesACorrectedRawMaterialPeriod) {
  AddPeriod("DBF원료약가", "R1", 20240101, 99991231, 100, "원료");
  std::string output;
  // A new start inside the open R1 period cuts it to 20240229 and adds an open period at 110.5.
  EXPECT_EQ(Run({"save-price", "--raw", "--code", "R1", "--start", "20240301", "--price", "110.5"},
                &output),
            0)
      << output;
  EXPECT_EQ(Rows("SELECT \"적용시작일\", \"적용종료일\", \"상한가\" FROM " + T("DBF원료약가") +
                 " ORDER BY 1"),
            (std::vector<std::string>{"20240101\t20240229\t100", "20240301\t99991231\t110.5"}));
  // The parser accepts an agency save without --price, but a code with no stored period gives
  // status 3.
  EXPECT_EQ(Run({"save-price", "--agency", "--code", "X", "--start", "20240101"}, &output), 3);
}

TEST(ProductCommandParseTest, RefusesIncompleteCommands) {
  staff::ProductCommand command;
  std::string error;
  // 20240230 is not a real date, so parsing fails.
  EXPECT_FALSE(
      staff::ParseProductCommand({"find", "--date", "20240230", "--code", "1"}, &command, &error));
  // Also refused: --code with no value, save-price naming neither --raw nor --agency, and an
  // unknown command.
  EXPECT_FALSE(staff::ParseProductCommand({"save-price", "--raw", "--code"}, &command, &error));
  EXPECT_FALSE(staff::ParseProductCommand({"save-price", "--code", "A"}, &command, &error));
  EXPECT_FALSE(staff::ParseProductCommand({"remove"}, &command, &error));
}

INSTANTIATE_TEST_SUITE_P(Stores, ProductCommandTest,
                         ::testing::Values(StoreKind::kEmbedded, StoreKind::kServer),
                         testing_support::StoreName);

}  // namespace
