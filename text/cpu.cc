#include "text/cpu.h"

#if defined(QUILLOVAR_HAVE_AVX2_PATH) && defined(__has_include)
#if __has_include(<sys/platform/x86.h>)
// The header is written for C; clang's C++ does not know its _Bool.
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool
#define QUILLOVAR_HAVE_GLIBC_CPU_FEATURES 1
#endif
#endif

namespace quillovar {
namespace {

bool allowed = true;

// The C library has asked the processor already, when the program was
// loaded; asking again costs a trip to the hypervisor per question on a
// virtual machine, a noticeable part of a small invoice's run.
bool ProcessorHasAvx2() {
#if defined(QUILLOVAR_HAVE_AVX2_PATH) && \
    defined(QUILLOVAR_HAVE_GLIBC_CPU_FEATURES)
  return CPU_FEATURE_ACTIVE(AVX2);
#elif defined(QUILLOVAR_HAVE_AVX2_PATH)
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
#else
  return false;
#endif
}

}  // namespace

bool UseAvx2() { return allowed && ProcessorHasAvx2(); }

void AllowAvx2(bool allow) { allowed = allow; }

}  // namespace quillovar
