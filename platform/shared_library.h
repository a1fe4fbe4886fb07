// Finding a shared library's file without loading it.
#ifndef QUILLOVAR_PLATFORM_SHARED_LIBRARY_H_
#define QUILLOVAR_PLATFORM_SHARED_LIBRARY_H_

#include <string>
#include <string_view>

namespace quillovar {

// The file that the dynamic loader would open for soname ("libxslt.so.1"),
// found by looking, never by loading: the first folder that holds soname,
// among the absolute folders of LD_LIBRARY_PATH and then the system's
// library folders (/usr/local/lib, /lib and /usr/lib, each with its
// multiarch folder first), with symbolic links resolved
// ("/usr/lib/x86_64-linux-gnu/libxslt.so.1.1.35"). Folders that only the
// loader's cache names are not looked in. Empty when none holds it.
std::string FindSharedLibrary(std::string_view soname);

// The version in the name of a library file found for soname: "1.1.35" for
// ".../libxslt.so.1.1.35" and "libxslt.so.1". Empty when the file's name
// does not continue soname with a version.
std::string SharedLibraryVersion(std::string_view file,
                                 std::string_view soname);

}  // namespace quillovar

#endif  // QUILLOVAR_PLATFORM_SHARED_LIBRARY_H_
