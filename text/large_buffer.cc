#include "text/large_buffer.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace quillovar {

void ReserveLarge(std::string* s, size_t capacity) {
  s->reserve(capacity);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr size_t kHugePage = size_t{2} << 20;
  if (capacity < 2 * kHugePage) return;
  // Only the whole huge pages inside the buffer can be advised.
  const auto begin = reinterpret_cast<uintptr_t>(s->data());
  const uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t last = (begin + capacity) & ~(kHugePage - 1);
  if (last > first) {
    madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
  }
#endif
}

}  // namespace quillovar
