#ifndef QUILLOVAR_TEXT_LARGE_BUFFER_H_
#define QUILLOVAR_TEXT_LARGE_BUFFER_H_

#include <cstddef>
#include <memory>
#include <string>

namespace quillovar {

// s->reserve(capacity), asking the system to back a large buffer with huge
// pages: a fresh 60 MB buffer otherwise costs fifteen thousand page faults,
// more time than filling it. Only a hint; nothing changes where it is not
// taken.
void ReserveLarge(std::string* s, size_t capacity);

// Storage for size bytes, left uninitialised, with the same hint.
std::unique_ptr<char[]> AllocateLarge(size_t size);

}  // namespace quillovar

#endif  // QUILLOVAR_TEXT_LARGE_BUFFER_H_
