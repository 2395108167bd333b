#include "db/jet4_text.h"

#include <cstdint>

namespace db {

namespace {

constexpr uint32_t kReplacement = 0xfffd;

bool IsHighSurrogate(uint32_t c) { return c >= 0xd800 && c < 0xdc00; }
bool IsLowSurrogate(uint32_t c) { return c >= 0xdc00 && c < 0xe000; }

// Writes `c` as UTF-8 at `p`; the position after it.
char* PutUtf8(uint32_t c, char* p) {
  if (c < 0x80) {
    *p++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *p++ = static_cast<char>(0xc0 | c >> 6);
    *p++ = static_cast<char>(0x80 | (c & 0x3f));
  } else if (c < 0x10000) {
    *p++ = static_cast<char>(0xe0 | c >> 12);
    *p++ = static_cast<char>(0x80 | (c >> 6 & 0x3f));
    *p++ = static_cast<char>(0x80 | (c & 0x3f));
  } else {
    *p++ = static_cast<char>(0xf0 | c >> 18);
    *p++ = static_cast<char>(0x80 | (c >> 12 & 0x3f));
    *p++ = static_cast<char>(0x80 | (c >> 6 & 0x3f));
    *p++ = static_cast<char>(0x80 | (c & 0x3f));
  }
  return p;
}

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
        p = PutUtf8(0x10000 + ((high_surrogate - 0xd800) << 10) + (c - 0xdc00), p);
        high_surrogate = 0;
        return;
      }
      p = PutUtf8(kReplacement, p);
      high_surrogate = 0;
    }
    if (IsHighSurrogate(c)) {
      high_surrogate = c;
    } else {
      p = PutUtf8(IsLowSurrogate(c) ? kReplacement : c, p);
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
  if (high_surrogate != 0) p = PutUtf8(kReplacement, p);
  out->resize(static_cast<size_t>(p - start));
}

}  // namespace db
