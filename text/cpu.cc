#include "text/cpu.h"

namespace quillovar {
namespace {

bool allowed = true;

bool ProcessorHasAvx2() {
#if defined(QUILLOVAR_HAVE_AVX2_PATH)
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
