/*
 * Encodes Values as JSON and gathers rows into one array text. The constructor encodes each key
 * once, with its colon. Add appends one object per row, reading the values in key order. Take
 * hands back the closed array and resets the collection.
 */
#include "db/json_rows.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace db {

namespace {

void AppendJsonString(const std::string& text, std::string* out) {
  out->push_back('"');
  for (char ch : text) {
    auto byte = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      out->push_back('\\');
      out->push_back(ch);
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out->append(escaped);
    } else {
      out->push_back(ch);
    }
  }
  out->push_back('"');
}

}  // namespace

void AppendJson(const Value& value, std::string* out) {
  if (value.is_null()) {
    out->append("null");
  } else if (value.is_int()) {
    out->append(std::to_string(value.AsInt()));
  } else if (value.is_double()) {
    double number = value.AsDouble();
    // JSON has no NaN or infinity, so those become null; %.17g keeps enough digits to read back
    // the same double.
    if (!std::isfinite(number)) {
      out->append("null");
      return;
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.17g", number);
    out->append(buffer);
  } else {
    AppendJsonString(*value.if_text(), out);
  }
}

JsonRows::JsonRows(std::vector<std::string> keys) {
  for (const std::string& key : keys) {
    std::string encoded;
    AppendJsonString(key, &encoded);
    keys_.push_back(encoded + ":");
  }
}

void JsonRows::Add(const std::vector<Value>& values, size_t first) {
  text_.append(rows_ == 0 ? "[{" : ",{");
  // Reads keys_.size() values starting at `first`; for example, first 3 with two keys uses
  // values[3] and values[4].
  for (size_t i = 0; i < keys_.size(); ++i) {
    if (i > 0) text_.push_back(',');
    text_.append(keys_[i]);
    AppendJson(values[first + i], &text_);
  }
  text_.push_back('}');
  ++rows_;
}

std::string JsonRows::Take() {
  std::string out = rows_ == 0 ? "[]" : std::move(text_) + "]";
  text_.clear();
  rows_ = 0;
  return out;
}

}  // namespace db
