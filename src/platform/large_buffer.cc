#include "platform/large_buffer.h"

#include <sys/mman.h>

#include <cstdlib>

namespace platform {

namespace {

constexpr size_t kHugePage = size_t{2} << 20;

}  // namespace

void LargeBufferFree::operator()(char* bytes) const { std::free(bytes); }

LargeBuffer AllocateLargeBuffer(size_t size) {
  if (size < kHugePage) return LargeBuffer(static_cast<char*>(std::malloc(size == 0 ? 1 : size)));
  // Huge pages need their own alignment; aligned_alloc wants a multiple of it as the size.
  const size_t rounded = (size + kHugePage - 1) / kHugePage * kHugePage;
  auto* bytes = static_cast<char*>(std::aligned_alloc(kHugePage, rounded));
  // Only a hint: where the kernel keeps huge pages for itself, the buffer works as any other.
  if (bytes != nullptr) madvise(bytes, rounded, MADV_HUGEPAGE);
  return LargeBuffer(bytes);
}

}  // namespace platform
