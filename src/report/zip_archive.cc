/*
 * Writes a zip archive from parts that are already deflated. Each part is written as a local
 * header followed by its compressed bytes, while its central directory entry is built up in
 * memory. The central directory and the end record then close the file. Writable runs first and
 * checks that every 32-bit and 16-bit field will fit.
 */
#include "report/zip_archive.h"

#include <cstdint>
#include <cstdio>
#include <limits>

namespace report {

namespace {

constexpr uint32_t kLocalHeader = 0x04034b50;
constexpr uint32_t kCentralHeader = 0x02014b50;
constexpr uint32_t kEndOfCentralDirectory = 0x06054b50;
constexpr uint16_t kVersion = 20;  // 2.0: deflate
constexpr uint16_t kDeflate = 8;
// A DOS date packs (year - 1980) << 9 | month << 5 | day. Together with time 0, every entry
// carries the same fixed timestamp.
constexpr uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;  // 1980-01-01, as spreadsheet programs write

// Zip fields are little-endian: 0x0201 is written as the bytes 01 02.
void Put16(std::string* out, uint16_t value) {
  out->push_back(static_cast<char>(value & 0xff));
  out->push_back(static_cast<char>(value >> 8));
}

void Put32(std::string* out, uint32_t value) {
  Put16(out, static_cast<uint16_t>(value & 0xffff));
  Put16(out, static_cast<uint16_t>(value >> 16));
}

// The fields local and central headers share, from "version needed" to the name's length.
void PutEntryFields(std::string* out, const DeflatedPart& part) {
  Put16(out, kVersion);
  Put16(out, 0);  // flags
  Put16(out, kDeflate);
  Put16(out, 0);  // time
  Put16(out, kDosDate);
  Put32(out, part.crc());
  Put32(out, static_cast<uint32_t>(part.compressed().size()));
  Put32(out, static_cast<uint32_t>(part.size()));
  Put16(out, static_cast<uint16_t>(part.name().size()));
}

// Every part was compressed, and the archive needs no zip64 records.
bool Writable(const std::vector<DeflatedPart>& parts) {
  constexpr uint64_t kLimit = std::numeric_limits<uint32_t>::max();
  uint64_t total = 0;
  for (const DeflatedPart& part : parts) {
    if (part.failed()) return false;
    // Each part adds its data, a 30-byte local header, a 46-byte central entry and its name twice,
    // since the name appears in both headers. The sum bounds the 32-bit offsets.
    total += part.compressed().size() + 30 + 46 + 2 * part.name().size();
    if (part.size() >= kLimit) return false;
  }
  // The entry counts in the end record are 16-bit.
  return total < kLimit && parts.size() < std::numeric_limits<uint16_t>::max();
}

}  // namespace

bool WriteZipArchive(const std::string& path, const std::vector<DeflatedPart>& parts) {
  if (!Writable(parts)) return false;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = true;
  auto write = [&](const std::string& bytes) {
    ok = ok && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  };
  std::string central;
  uint32_t offset = 0;
  for (const DeflatedPart& part : parts) {
    std::string local;
    Put32(&local, kLocalHeader);
    PutEntryFields(&local, part);
    Put16(&local, 0);  // extra field
    local += part.name();
    write(local);
    write(part.compressed());

    Put32(&central, kCentralHeader);
    Put16(&central, kVersion);  // made by
    PutEntryFields(&central, part);
    Put16(&central, 0);  // extra field
    Put16(&central, 0);  // comment
    Put16(&central, 0);  // disk
    Put16(&central, 0);  // internal attributes
    Put32(&central, 0);  // external attributes
    // The offset of this part's local header is the running total of the headers and data before
    // it.
    Put32(&central, offset);
    central += part.name();
    offset += static_cast<uint32_t>(local.size() + part.compressed().size());
  }
  std::string end;
  Put32(&end, kEndOfCentralDirectory);
  Put16(&end, 0);  // this disk
  Put16(&end, 0);  // disk of the central directory
  Put16(&end, static_cast<uint16_t>(parts.size()));
  Put16(&end, static_cast<uint16_t>(parts.size()));
  Put32(&end, static_cast<uint32_t>(central.size()));
  Put32(&end, offset);
  Put16(&end, 0);  // comment
  write(central);
  write(end);
  // fclose flushes buffered data, so its result counts as well; after a failed write, a partial
  // file remains at `path`.
  ok = std::fclose(file) == 0 && ok;
  return ok;
}

}  // namespace report
