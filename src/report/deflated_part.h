#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <zlib.h>

namespace report {

// One file of a zip archive, compressed as it is written: the text is deflated in pieces, so only
// the compressed bytes are held. Compression is zlib's fastest level: the workbook's XML is highly
// repetitive, and the default level took three times as long for a fifth less.
class DeflatedPart {
 public:
  explicit DeflatedPart(std::string name);
  DeflatedPart(DeflatedPart&&) = default;
  DeflatedPart& operator=(DeflatedPart&&) = default;
  ~DeflatedPart();

  void Append(std::string_view text);
  // Ends the stream; false when zlib failed (out of memory).
  bool Finish();

  bool failed() const { return failed_; }
  const std::string& name() const { return name_; }
  const std::string& compressed() const { return compressed_; }
  uint32_t crc() const { return crc_; }
  uint64_t size() const { return size_; }  // bytes before compression

 private:
  void Deflate(std::string_view text, int flush);

  struct StreamEnd {
    void operator()(z_stream* stream) const;
  };

  std::string name_;
  // On the heap: zlib's state points back at its stream, which therefore never moves.
  std::unique_ptr<z_stream, StreamEnd> stream_;
  bool failed_ = false;
  std::string pending_;  // text not yet deflated: zlib is called on larger pieces
  std::string compressed_;
  uint32_t crc_ = 0;
  uint64_t size_ = 0;
};

}  // namespace report
