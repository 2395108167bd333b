#include "db/jet4_text.h"

#include "platform/text.h"

namespace db {

namespace {

// Decodes the UCS-2LE units of data[from, to) (an even count) at `out`.
char* PutUnits(const unsigned char* data, size_t from, size_t to, char* out) {
  return platform::PutUtf16AsUtf8(
      [data, from](size_t k) -> char32_t {
        return static_cast<char32_t>(data[from + 2 * k] | data[from + 2 * k + 1] << 8);
      },
      (to - from) / 2, out);
}

}  // namespace

void Jet4TextToUtf8(const unsigned char* data, size_t size, std::string* out) {
  // Written into room made once: a stored byte never takes more than two bytes of UTF-8 (a
  // one-byte character up to two, a two-byte unit up to three, a surrogate pair four, an unpaired
  // surrogate three).
  out->resize(2 * size);
  char* const start = out->data();
  char* p = start;
  if (!(size >= 2 && data[0] == 0xff && data[1] == 0xfe)) {
    p = PutUnits(data, 0, size - size % 2, p);  // a last odd byte is dropped
    out->resize(static_cast<size_t>(p - start));
    return;
  }
  // Compressed: each zero byte switches between runs of one-byte characters (Latin-1) and runs of
  // two-byte units.
  bool packed = true;
  for (size_t i = 2; i < size;) {
    size_t end = i;
    if (data[i] == 0) {
      packed = !packed;
      end = i + 1;
    } else if (packed) {
      for (; end < size && data[end] != 0; ++end) p = platform::PutUtf8(data[end], p);
    } else {
      while (end + 1 < size && data[end] != 0) end += 2;
      p = PutUnits(data, i, end, p);
      if (end + 1 == size && data[end] != 0) end = size;  // a last odd byte is dropped
    }
    i = end;
  }
  out->resize(static_cast<size_t>(p - start));
}

}  // namespace db
