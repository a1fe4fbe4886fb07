/*
 * Allocates uninitialised storage and, on Linux, asks for the huge pages that lie wholly inside it
 * to be backed as such.
 */
#include "text/large_buffer.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace quillovar {
namespace {

void AdviseHugePages(const char* begin, size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr size_t kHugePage = size_t{2} << 20;
  // Buffers under 4 MiB are skipped; they would hold at most one whole 2 MiB page.
  if (size < 2 * kHugePage) return;
  // Only the whole huge pages inside the buffer can be advised.
  const auto start = reinterpret_cast<uintptr_t>(begin);
  // The start is rounded up and the end rounded down to 2 MiB boundaries. For example, start
  // 0x1000 with 5 MiB gives first 0x200000 and last 0x400000: one page.
  const uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t last = (start + size) & ~(kHugePage - 1);
  if (last > first) {
    madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
  }
#else
  (void)begin;
  (void)size;
#endif
}

}  // namespace

std::unique_ptr<char[]> AllocateLarge(size_t size) {
  // Default initialisation leaves the chars unwritten, so pages are touched only when the caller
  // fills them.
  auto storage = std::make_unique_for_overwrite<char[]>(size);
  AdviseHugePages(storage.get(), size);
  return storage;
}

}  // namespace quillovar
