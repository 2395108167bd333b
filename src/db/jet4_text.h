#pragma once

#include <cstddef>
#include <string>

namespace db {

// Jet 4 text as UTF-8: UCS-2LE, or "compressed" when it starts with FF FE, where each zero byte
// switches between one-byte characters (Latin-1) and two-byte ones. A surrogate pair makes one
// character, an unpaired surrogate becomes U+FFFD, and a last odd byte is dropped.
void Jet4TextToUtf8(const unsigned char* data, size_t size, std::string* out);

}  // namespace db
