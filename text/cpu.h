// What the processor can do beyond the baseline the program is built for,
// so that the few hot loops over long texts can take the wider path.
#ifndef QUILLOVAR_TEXT_CPU_H_
#define QUILLOVAR_TEXT_CPU_H_

#if defined(__x86_64__) && defined(__GNUC__)
#define QUILLOVAR_HAVE_AVX2_PATH 1
#endif

namespace quillovar {

// True when the AVX2 code paths may run: the processor has AVX2 and no test
// has turned them off.
bool UseAvx2();

// For tests: turns the AVX2 paths off or back on, to check that the
// baseline code gives the same results.
void AllowAvx2(bool allowed);

}  // namespace quillovar

#endif  // QUILLOVAR_TEXT_CPU_H_
