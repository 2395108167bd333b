/*
 * Keeps a snapshot of product states, keyed by code, for one notice date in a host file and reads
 * it back. Format writes a magic line, the notice date, a count, then per product seven
 * length-prefixed texts, the price and the in-use flag, then an end line. Each number is eight
 * bytes, least significant first. Parse replays that order through Reader and accepts the data
 * only when the stored notice date equals the one asked for. KeepProductsBefore replaces the file
 * in one call, and ReadProductsBefore reports any failure as false with an empty map.
 */
#include "update/products_before.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/files.h"

namespace update {

namespace {

constexpr char kMagic[] = "tx-products-before 1\n";
constexpr char kEnd[] = "end\n";

void PutNumber(std::string* out, uint64_t value) {
  // Example: 258 is written as bytes 02 01 followed by six zero bytes.
  for (int i = 0; i < 8; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

void PutText(std::string* out, const std::string& text) {
  PutNumber(out, text.size());
  out->append(text);
}

// Reads what PutNumber and PutText wrote; every read fails once the input is short.
class Reader {
 public:
  explicit Reader(const std::string& data) : data_(data) {}
  bool Number(uint64_t* value) {
    // Compares against the bytes remaining, and at_ never passes the end, so a short tail fails
    // instead of reading past the data.
    if (data_.size() - at_ < 8) return false;
    *value = 0;
    for (int i = 0; i < 8; ++i) {
      *value |= static_cast<uint64_t>(static_cast<unsigned char>(data_[at_ + i])) << (8 * i);
    }
    at_ += 8;
    return true;
  }
  bool Text(std::string* text) {
    uint64_t size = 0;
    // A stored length larger than what remains fails here, so a damaged size cannot make assign
    // run off the end.
    if (!Number(&size) || data_.size() - at_ < size) return false;
    text->assign(data_, at_, size);
    at_ += size;
    return true;
  }
  bool Literal(const char* literal) {
    const size_t size = std::strlen(literal);
    if (data_.compare(at_, size, literal) != 0) return false;
    at_ += size;
    return true;
  }
  bool AtEnd() const { return at_ == data_.size(); }

 private:
  const std::string& data_;
  size_t at_ = 0;
};

std::string Format(const std::string& notice_date, const ProductStates& before) {
  std::string out = kMagic;
  PutText(&out, notice_date);
  PutNumber(&out, before.size());
  for (const auto& [code, p] : before) {
    for (const std::string* text :
         {&code, &p.name, &p.agency_code, &p.standard_code, &p.start, &p.end, &p.benefit}) {
      PutText(&out, *text);
    }
    PutNumber(&out, static_cast<uint64_t>(p.price));
    PutNumber(&out, p.in_use ? 1 : 0);
  }
  out += kEnd;
  return out;
}

bool Parse(const std::string& data, const std::string& notice_date, ProductStates* out) {
  Reader in(data);
  std::string notice;
  uint64_t count = 0;
  // A snapshot kept for a different notice date is refused, just as a corrupt one is.
  if (!in.Literal(kMagic) || !in.Text(&notice) || notice != notice_date || !in.Number(&count)) {
    return false;
  }
  std::string code;
  for (uint64_t i = 0; i < count; ++i) {
    ProductState p;
    uint64_t price = 0, in_use = 0;
    for (std::string* text :
         {&code, &p.name, &p.agency_code, &p.standard_code, &p.start, &p.end, &p.benefit}) {
      if (!in.Text(text)) return false;
    }
    if (!in.Number(&price) || !in.Number(&in_use)) return false;
    p.price = static_cast<report::Money>(price);
    p.in_use = in_use != 0;
    (*out)[code] = std::move(p);
  }
  // Bytes after the end line also make the whole read fail.
  return in.Literal(kEnd) && in.AtEnd();
}

db::Status FileError(const std::string& path, int error) {
  return db::Status::Error(error, path + ": " + std::strerror(error));
}

}  // namespace

db::Status KeepProductsBefore(const std::string& host_path, const std::string& notice_date,
                              const ProductStates& before) {
  const std::string text = Format(notice_date, before);
  const int error = platform::ReplaceFile(host_path, text, /*flush=*/true);
  // The error code from ReplaceFile is turned into a status carrying the path and the strerror
  // text.
  if (error != 0) return FileError(host_path, error);
  return db::Status::Ok();
}

bool ReadProductsBefore(const std::string& host_path, const std::string& notice_date,
                        ProductStates* out) {
  out->clear();
  std::ifstream in(host_path, std::ios::binary);
  if (!in) return false;
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (Parse(data, notice_date, out)) return true;
  // Entries parsed before the failure are dropped, so callers never see a partial map.
  out->clear();
  return false;
}

}  // namespace update
