#include "db/jet4_text.h"

#include <cstdint>

#include "platform/text.h"

namespace db {

namespace {

constexpr uint32_t kReplacement = 0xfffd;

bool IsHighSurrogate(uint32_t c) { return c >= 0xd800 && c < 0xdc00; }
bool IsLowSurrogate(uint32_t c) { return c >= 0xdc00 && c < 0xe000; }

}  // namespace

void Jet4TextToUtf8(const unsigned char* data, size_t size, std::string* out) {
  // Written into room made once: a stored byte never takes more than two bytes of UTF-8 (a
  // one-byte character up to two, a two-byte unit up to three, a surrogate pair four, an unpaired
  // surrogate three).
  out->resize(2 * size);
  char* const start = out->data();
  char* p = start;
  const bool compressed = size >= 2 && data[0] == 0xff && data[1] == 0xfe;
  bool packed = compressed;
  size_t i = compressed ? 2 : 0;
  uint32_t high_surrogate = 0;
  auto put = [&](uint32_t c) {
    if (high_surrogate != 0) {
      if (IsLowSurrogate(c)) {
        p = platform::PutUtf8(0x10000 + ((high_surrogate - 0xd800) << 10) + (c - 0xdc00), p);
        high_surrogate = 0;
        return;
      }
      p = platform::PutUtf8(kReplacement, p);
      high_surrogate = 0;
    }
    if (IsHighSurrogate(c)) {
      high_surrogate = c;
    } else {
      p = platform::PutUtf8(IsLowSurrogate(c) ? kReplacement : c, p);
    }
  };
  while (i < size) {
    if (compressed && data[i] == 0) {
      packed = !packed;
      ++i;
    } else if (packed) {
      // The common run of ASCII is copied as it stands.
      if (high_surrogate == 0) {
        while (i < size && data[i] != 0 && data[i] < 0x80) *p++ = static_cast<char>(data[i++]);
        if (i == size || data[i] == 0) continue;
      }
      put(data[i++]);
    } else if (i + 1 < size) {
      put(static_cast<uint32_t>(data[i] | data[i + 1] << 8));
      i += 2;
    } else {
      break;
    }
  }
  if (high_surrogate != 0) p = platform::PutUtf8(kReplacement, p);
  out->resize(static_cast<size_t>(p - start));
}

}  // namespace db
