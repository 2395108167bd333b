/*
 * Compresses one zip entry incrementally. Append buffers text until a 256 KiB piece has gathered,
 * and Deflate feeds each piece to zlib while updating the CRC-32 and the uncompressed size the zip
 * entry needs. Finish deflates the rest with Z_FINISH and frees the zlib state. After Finish, any
 * further Deflate only marks the part failed, so Finish must be the last call.
 */
#include "report/deflated_part.h"

#include <utility>

namespace report {

namespace {

constexpr size_t kPiece = 256 * 1024;

}  // namespace

void DeflatedPart::StreamEnd::operator()(z_stream* stream) const {
  deflateEnd(stream);
  delete stream;
}

DeflatedPart::DeflatedPart(std::string name) : name_(std::move(name)) {
  auto stream = std::make_unique<z_stream>();
  // Raw deflate (negative window bits): the zip entry carries its own header and checksum.
  if (deflateInit2(stream.get(), Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) ==
      Z_OK) {
    stream_.reset(stream.release());
  } else {
    failed_ = true;
  }
  // The CRC starts from zlib's initial value so that each Deflate call can chain onto it.
  crc_ = static_cast<uint32_t>(crc32(0L, Z_NULL, 0));
}

DeflatedPart::~DeflatedPart() = default;

void DeflatedPart::Append(std::string_view text) {
  pending_.append(text);
  if (pending_.size() < kPiece) return;
  Deflate(pending_, Z_NO_FLUSH);
  pending_.clear();
}

bool DeflatedPart::Finish() {
  Deflate(pending_, Z_FINISH);
  pending_.clear();
  pending_.shrink_to_fit();
  stream_.reset();
  return !failed_;
}

void DeflatedPart::Deflate(std::string_view text, int flush) {
  if (failed_ || !stream_) {
    failed_ = true;
    return;
  }
  crc_ = static_cast<uint32_t>(
      crc32(crc_, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
  size_ += text.size();
  stream_->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream_->avail_in = static_cast<uInt>(text.size());
  int rc = Z_OK;
  do {
    const size_t used = compressed_.size();
    // Each round grows the output by deflateBound of the remaining input plus a margin, then trims
    // it to what deflate actually wrote. The loop repeats while input remains or, when finishing,
    // until deflate stops returning Z_OK.
    const size_t room = deflateBound(stream_.get(), stream_->avail_in) + 64;
    compressed_.resize(used + room);
    stream_->next_out = reinterpret_cast<Bytef*>(compressed_.data() + used);
    stream_->avail_out = static_cast<uInt>(room);
    rc = deflate(stream_.get(), flush);
    compressed_.resize(used + room - stream_->avail_out);
  } while (rc == Z_OK && (stream_->avail_in > 0 || flush == Z_FINISH));
  // Z_BUF_ERROR only means no progress was possible, which is no failure before the last call;
  // finishing must end in Z_STREAM_END.
  if (flush == Z_FINISH ? rc != Z_STREAM_END : rc != Z_OK && rc != Z_BUF_ERROR) failed_ = true;
}

}  // namespace report
