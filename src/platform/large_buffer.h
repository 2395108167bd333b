#pragma once

#include <cstddef>
#include <memory>

namespace platform {

struct LargeBufferFree {
  void operator()(char* bytes) const;
};
using LargeBuffer = std::unique_ptr<char[], LargeBufferFree>;

// An uninitialised buffer of `size` bytes for data read whole into memory (tens of megabytes).
// Its memory is offered to the kernel for huge pages: filling it then costs a few dozen page
// faults instead of one for every 4 KiB, which on a virtual machine is most of the time a large
// read takes. Null when the memory cannot be had.
LargeBuffer AllocateLargeBuffer(size_t size);

}  // namespace platform
