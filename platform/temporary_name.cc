#include "platform/temporary_name.h"

#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace quillovar {
namespace {

// The names held, in storage the signal handler can read without
// allocating. A run holds at most a few names at once (a file being
// written, an earlier file being swapped out).
struct Slot {
  std::atomic<bool> held{false};
  char path[PATH_MAX];
};
constexpr int kSlots = 16;
Slot slots[kSlots];

bool Fits(const std::string& text) { return text.size() < PATH_MAX; }

// Returns the slot watching path, or -1 when none is free or the path is
// too long to be a name the system takes anyway.
int Watch(const std::string& path) {
  if (!Fits(path)) {
    return -1;
  }
  for (int i = 0; i < kSlots; ++i) {
    Slot& slot = slots[i];
    if (slot.held.load()) {
      continue;
    }
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.held.store(true);  // seen by the handler only once complete
    return i;
  }
  return -1;
}

void Unwatch(int slot) {
  if (slot >= 0) {
    slots[slot].held.store(false);
  }
}

}  // namespace

int TemporaryName::Take(std::string_view folder, std::string_view suffix,
                        const std::function<int(const std::string&)>& make) {
  Release();
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    // A short name of our own, so that a name near the length limit still
    // gets a temporary one; the dot keeps it out of casual listings.
    std::string candidate = std::string(folder) + ".quillovar-" +
                            std::to_string(getpid()) + "-" +
                            std::to_string(counter++) + std::string(suffix);
    const int slot = Watch(candidate);
    const int error = make(candidate);
    if (error == 0) {
      path_ = std::move(candidate);
      slot_ = slot;
      return 0;
    }
    Unwatch(slot);
    if (error != EEXIST) {
      return error;
    }
  }
  return EEXIST;
}

void TemporaryName::Release() {
  Unwatch(slot_);
  slot_ = -1;
  path_.clear();
}

// Only async-signal-safe calls: unlink.
void CleanUpTemporaryNames() {
  for (Slot& slot : slots) {
    if (slot.held.load()) {
      unlink(slot.path);
    }
  }
}

}  // namespace quillovar
