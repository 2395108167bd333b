/*
 * Byte-level text helpers. A strict UTF-8 sequence check underlies validation, prefix cutting and
 * character splitting; CP949 goes through an iconv wrapper; UTF-16 goes through the inline encoder
 * and decoder templates declared with these functions. Malformed input is either replaced with
 * U+FFFD or refused with an empty optional, depending on the function.
 */
#include "platform/text.h"

#include <iconv.h>
#include <cerrno>

namespace platform {

namespace {

// Length of the well-formed UTF-8 sequence at `i`, or 0 when the bytes there are malformed.
std::size_t Utf8SequenceLength(const std::string& s, std::size_t i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b = byte(i);
  if (b < 0x80) return 1;
  std::size_t n;
  // lo and hi bound the second byte. E0 and F0 raise the floor to refuse overlong forms, ED lowers
  // the ceiling to refuse surrogates, and F4 lowers it to stop at U+10FFFF. For example, ED A0 80
  // (a surrogate) gives 0.
  unsigned char lo = 0x80, hi = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    // C0, C1 (overlong two-byte leads), stray continuation bytes and F5 and above start no
    // sequence.
    return 0;
  }
  if (i + n > s.size()) return 0;
  if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
  for (std::size_t k = 2; k < n; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return n;
}

// Runs iconv over all of `in`. With `replace_invalid`, each byte that cannot be converted becomes
// U+FFFD (only meaningful when the target is UTF-8); without it, any such byte fails the call.
std::optional<std::string> Convert(const char* to, const char* from, const std::string& in,
                                   bool replace_invalid) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  // Output is gathered in 4096-byte chunks and appended after every call, so an E2BIG only means
  // the chunk filled and the loop goes on.
  char buffer[4096];
  char* src = const_cast<char*>(in.data());
  std::size_t src_left = in.size();
  bool ok = true;
  while (true) {
    char* dst = buffer;
    std::size_t dst_left = sizeof(buffer);
    std::size_t rc = src_left > 0 ? iconv(cd, &src, &src_left, &dst, &dst_left)
                                  : iconv(cd, nullptr, nullptr, &dst, &dst_left);
    // errno is saved before append can overwrite it.
    int error = errno;
    out.append(buffer, dst - buffer);
    if (rc != static_cast<std::size_t>(-1)) {
      if (src_left == 0) break;
      continue;
    }
    if (error == E2BIG) continue;
    if (!replace_invalid) {
      ok = false;
      break;
    }
    // EILSEQ or EINVAL (a truncated sequence at the end): skip one byte. A failure of the final
    // flush leaves nothing to skip; counting down past zero would read beyond the input.
    out += "\xEF\xBF\xBD";
    if (src_left == 0) break;
    ++src;
    --src_left;
    // Resets the conversion state so the byte after the skipped one is read fresh.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  if (!ok) return std::nullopt;
  return out;
}

}  // namespace

bool IsValidUtf8(const std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t n = Utf8SequenceLength(bytes, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string Cp949ToUtf8(const std::string& bytes) {
  // With replacement on, the only failure is iconv_open refusing CP949, which gives an empty
  // string.
  return Convert("UTF-8", "CP949", bytes, true).value_or(std::string());
}

std::optional<std::string> Utf8ToCp949(const std::string& text) {
  // Checked first so malformed UTF-8 is refused even when iconv would accept it. The iconv call
  // then fails on any character CP949 lacks.
  if (!IsValidUtf8(text)) return std::nullopt;
  return Convert("CP949", "UTF-8", text, false);
}

void AppendUtf8(char32_t c, std::string* out) {
  char bytes[4];
  out->append(bytes, PutUtf8(c, bytes));
}

std::string Utf16ToUtf8(const std::string& bytes, bool big_endian) {
  const std::size_t count = bytes.size() / 2;
  // Three bytes per unit covers every result, since a surrogate pair (two units) needs only four.
  // The extra three hold the U+FFFD for an odd last byte. For example, 5 bytes give count 2 and a
  // 9-byte buffer.
  std::string out(count * 3 + 3, '\0');
  auto byte = [&bytes](std::size_t at) -> char32_t {
    return static_cast<unsigned char>(bytes[at]);
  };
  char* end = PutUtf16AsUtf8(
      [&](std::size_t i) {
        // Big-endian takes the first byte as high: AC 00 is U+AC00; little-endian reads it as
        // U+00AC.
        return big_endian ? byte(2 * i) << 8 | byte(2 * i + 1) : byte(2 * i + 1) << 8 | byte(2 * i);
      },
      count, out.data());
  if (bytes.size() % 2 != 0) end = PutUtf8(0xFFFD, end);  // a last odd byte
  out.resize(static_cast<std::size_t>(end - out.data()));
  return out;
}

std::optional<std::string> Utf8ToUtf16(const std::string& text, bool big_endian) {
  std::string out;
  out.reserve(text.size() * 2);
  const bool whole = PutUtf8AsUtf16(text, [&out, big_endian](char16_t unit) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    out.push_back(big_endian ? high : low);
    out.push_back(big_endian ? low : high);
  });
  // Any malformed byte makes the whole result empty, even though the encoder already wrote
  // replacements into out.
  if (!whole) return std::nullopt;
  return out;
}

std::string AsciiLower(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    // Only bytes A to Z change, so UTF-8 lead and continuation bytes (all 0x80 and above) are
    // never altered.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string HexDigits(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    // High nibble first: the byte 0xAC gives "ac".
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

std::string Utf8Prefix(const std::string& text, std::size_t count) {
  std::size_t i = 0;
  for (std::size_t chars = 0; chars < count && i < text.size(); ++chars) {
    std::size_t n = Utf8SequenceLength(text, i);
    // A malformed byte moves on by one, so the loop always advances. A count beyond the text's
    // length returns the whole text.
    i += n == 0 ? 1 : n;
  }
  return text.substr(0, i);
}

std::vector<std::string> Utf8Characters(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = Utf8SequenceLength(text, i);
    // Same one-byte step as Utf8Prefix; empty text gives an empty vector.
    if (n == 0) n = 1;
    out.push_back(text.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace platform
