#ifndef QUILLOVAR_PLATFORM_PROGRAM_PATH_H_
#define QUILLOVAR_PLATFORM_PROGRAM_PATH_H_

#include <string>

namespace quillovar {

// The full path of the running executable, links resolved; empty when the
// system cannot tell.
std::string ProgramPath();

}  // namespace quillovar

#endif  // QUILLOVAR_PLATFORM_PROGRAM_PATH_H_
