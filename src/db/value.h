#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace db {

// A nullable field or parameter value. Text is UTF-8.
class Value {
 public:
  Value() = default;  // NULL
  Value(std::nullptr_t) {}
  Value(int v) : v_(static_cast<int64_t>(v)) {}
  Value(int64_t v) : v_(v) {}
  Value(double v) : v_(v) {}
  Value(std::string v) : v_(std::move(v)) {}
  Value(const char* v) : v_(std::string(v)) {}

  bool is_null() const { return std::holds_alternative<std::monostate>(v_); }
  bool is_int() const { return std::holds_alternative<int64_t>(v_); }
  bool is_double() const { return std::holds_alternative<double>(v_); }
  bool is_text() const { return std::holds_alternative<std::string>(v_); }

  // Conversions for reading; NULL gives the fallback. Text converts to numbers by its leading
  // number (as Val() does), numbers to text in plain decimal form without thousands separators
  // (a double shows a decimal point only when it has a fraction).
  std::string AsText(const std::string& if_null = "") const;
  int64_t AsInt(int64_t if_null = 0) const;
  double AsDouble(double if_null = 0) const;

  // Makes the value this text, reusing the text buffer already held (for row loops).
  void AssignText(const char* data, size_t size) {
    if (auto* text = std::get_if<std::string>(&v_)) {
      text->assign(data, size);
    } else {
      v_ = std::string(data, size);
    }
  }

  // The text itself without a copy, or null when the value is not text.
  const std::string* if_text() const { return std::get_if<std::string>(&v_); }

  bool operator==(const Value& other) const = default;

 private:
  std::variant<std::monostate, int64_t, double, std::string> v_;
};

}  // namespace db
