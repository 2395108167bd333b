// tx-pharmacy: creates an empty pharmacy (embedded files or server tables), optionally filled with
// generated products.
//
//   tx-pharmacy create --embedded <host folder> | --server "<ODBC connection string>"
//       [--products N] [--in-use-share F] [--unlisted-share F] [--seed S]
//       [--codes-from <price file>] [--demo] [--with-stock] [--without-optional-indexes]

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "database/pharmacy_schema.h"
#include "db/engines.h"
#include "tools/price_codes.h"
#include "tools/product_generator.h"
#include "tools/stock_generator.h"

namespace {

constexpr char kUsage[] =
    "usage: tx-pharmacy create (--embedded <host folder> | --server \"<ODBC connection string>\")\n"
    "           [--products N] [--in-use-share F] [--unlisted-share F] [--seed S]\n"
    "           [--codes-from <price file>] [--demo] [--with-stock] [--without-optional-indexes]\n"
    "  --demo fills a small demo pharmacy from the demo price file: about 60 % of its standard\n"
    "  codes as products, 30 % of them in use, and a few products whose codes it does not list,\n"
    "  with stock. --with-stock adds purchase and sale vouchers and the stock history of every\n"
    "  product.\n";

// products and unlisted_share are optional so that given values can be told apart from defaults
// and override what --demo derives.
struct Arguments {
  std::string embedded_folder;
  std::string server_connection;
  std::optional<int> products;
  double in_use_share = 0.3;
  std::optional<double> unlisted_share;
  uint64_t seed = 1;
  std::string codes_from;
  bool demo = false;
  bool stock = false;
  bool optional_indexes = true;
};

// Accepts only text consumed whole: the floating form also rejects empty text, infinities and NaN,
// so "0.3x" and "inf" fail; from_chars takes no minus sign for unsigned types such as the seed, so
// "-1" fails there.
template <typename T>
bool ParseNumber(const char* text, T* out) {
  const char* end = text + std::strlen(text);
  if constexpr (std::is_floating_point_v<T>) {
    char* stop = nullptr;
    *out = std::strtod(text, &stop);
    return stop == end && end != text && std::isfinite(*out);
  } else {
    const auto result = std::from_chars(text, end, *out);
    return result.ec == std::errc() && result.ptr == end;
  }
}

// Returns an error text, or "" when the arguments are sound.
std::string Parse(int argc, char** argv, Arguments* args) {
  // The command must come first; options follow in any order, and a repeated option overwrites the
  // earlier value.
  if (argc < 2 || std::strcmp(argv[1], "create") != 0) return "expected the command \"create\"";
  for (int i = 2; i < argc; ++i) {
    const std::string flag = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    // take always steps past the value slot, and reports false when the flag was the last
    // argument.
    auto take = [&]() {
      ++i;
      return value != nullptr;
    };
    bool ok = true;
    if (flag == "--demo") {
      args->demo = true;
    } else if (flag == "--with-stock") {
      args->stock = true;
    } else if (flag == "--without-optional-indexes") {
      args->optional_indexes = false;
    } else if (flag == "--embedded") {
      // The comma expression stores the value and then requires it to be non-empty.
      ok = take() && (args->embedded_folder = value, !args->embedded_folder.empty());
    } else if (flag == "--server") {
      ok = take() && (args->server_connection = value, !args->server_connection.empty());
    } else if (flag == "--codes-from") {
      ok = take() && (args->codes_from = value, !args->codes_from.empty());
    } else if (flag == "--products") {
      int n = 0;
      // Zero is accepted and still sets products, so ProductPlan returns a plan that adds no rows.
      ok = take() && ParseNumber(value, &n) && n >= 0;
      args->products = n;
    } else if (flag == "--in-use-share") {
      ok = take() && ParseNumber(value, &args->in_use_share) && args->in_use_share >= 0 &&
           args->in_use_share <= 1;
    } else if (flag == "--unlisted-share") {
      double share = 0;
      ok = take() && ParseNumber(value, &share) && share >= 0 && share <= 1;
      args->unlisted_share = share;
    } else if (flag == "--seed") {
      ok = take() && ParseNumber(value, &args->seed);
    } else {
      return "unknown option " + flag;
    }
    if (!ok) return "bad or missing value for " + flag;
  }
  // Equal emptiness means both were given or neither was, and either case is an error.
  if (args->embedded_folder.empty() == args->server_connection.empty()) {
    return "give exactly one of --embedded and --server";
  }
  return "";
}

int Fail(const std::string& what, const db::Status& status) {
  std::fprintf(stderr, "tx-pharmacy: %s: %s\n", what.c_str(), status.ToString().c_str());
  return 1;
}

// Products to add, or nullopt for an empty pharmacy. The demo takes 60 % of the listed codes and
// eight codes the list does not carry.
std::optional<tools::ProductOptions> ProductPlan(const Arguments& args, size_t listed_codes) {
  // Example for the demo: 50 listed codes give 30 + 8 = 38 products with unlisted_share 8/38,
  // which ChooseDrugs rounds back to 8 unlisted and 30 listed. An explicit --products or
  // --unlisted-share replaces its value afterwards, each on its own.
  if (!args.products && !args.demo) return std::nullopt;
  tools::ProductOptions options;
  options.in_use_share = args.in_use_share;
  options.seed = args.seed;
  if (args.demo) {
    options.count = static_cast<int>(std::lround(listed_codes * 0.6)) + 8;
    options.unlisted_share = 8.0 / options.count;
  }
  if (args.products) options.count = *args.products;
  if (args.unlisted_share) options.unlisted_share = *args.unlisted_share;
  return options;
}

int Run(const Arguments& args) {
  std::vector<tools::ListedDrug> listed;
  std::string codes_from = args.codes_from;
  // The demo reads the built-in demo price file unless --codes-from names another; without either,
  // listed stays empty and every product gets a synthetic code.
  if (codes_from.empty() && args.demo) codes_from = TX_DEMO_PRICE_FILE;
  if (!codes_from.empty()) {
    const db::Status status = tools::ReadListedDrugs(codes_from, &listed);
    if (!status.ok()) return Fail("reading " + codes_from, status);
  }
  const std::optional<tools::ProductOptions> plan = ProductPlan(args, listed.size());

  database::SchemaOptions schema;
  schema.optional_indexes = args.optional_indexes;
  database::EmbeddedPharmacy embedded;
  std::unique_ptr<db::Database> server;
  db::Database* products_db = nullptr;
  db::Database* in_use_db = nullptr;
  if (!args.embedded_folder.empty()) {
    const db::Status status =
        database::CreateEmbeddedPharmacy(args.embedded_folder, schema, &embedded);
    if (!status.ok()) return Fail("creating the pharmacy in " + args.embedded_folder, status);
    // Embedded, products go to embedded.refer and in-use rows and stock to embedded.main; on a
    // server one connection serves both, which FillProducts and Finish detect by comparing
    // addresses.
    products_db = embedded.refer.get();
    in_use_db = embedded.main.get();
    std::printf("created datMain.mdb and datRefer.mdb in %s\n", args.embedded_folder.c_str());
  } else {
    db::Status status = db::OpenOdbc(args.server_connection, &server);
    if (!status.ok()) return Fail("connecting to the server", status);
    status = database::CreateServerPharmacy(*server, schema);
    if (!status.ok()) return Fail("creating the tables", status);
    products_db = in_use_db = server.get();
    std::printf("created the pharmacy tables on %s\n", server->dialect().name().c_str());
  }

  if (plan) {
    tools::ProductCounts counts;
    const db::Status status = tools::FillProducts(*products_db, *in_use_db, listed, *plan, &counts);
    if (!status.ok()) return Fail("adding products", status);
    std::printf("상품: %d products (%d with listed standard codes), 사용약품: %d in use\n",
                counts.products, counts.listed, counts.in_use);
    // Stock is written only after the products succeed, into in_use_db, for plan->count products
    // with the same seed; --demo implies it.
    if (args.stock || args.demo) {
      tools::StockCounts stock;
      const db::Status filled = tools::FillStock(
          *in_use_db, tools::StockOptions{plan->count, 20260101, args.seed}, &stock);
      if (!filled.ok()) return Fail("adding stock", filled);
      std::printf("거래전표: %d vouchers, 재고변경이력: %d changes\n", stock.vouchers,
                  stock.changes);
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Arguments args;
  const std::string error = Parse(argc, argv, &args);
  if (!error.empty()) {
    // Argument errors exit with 2 and the usage text, failures in Run exit with 1 through Fail,
    // and success exits with 0.
    std::fprintf(stderr, "tx-pharmacy: %s\n%s", error.c_str(), kUsage);
    return 2;
  }
  return Run(args);
}
