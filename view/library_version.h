#ifndef QUILLOVAR_VIEW_LIBRARY_VERSION_H_
#define QUILLOVAR_VIEW_LIBRARY_VERSION_H_

#include <string>

namespace quillovar {

// The libxslt and libxml2 that a view would load, named from their files
// without loading them, so that asking costs a run nothing:
// "libxslt 1.1.35, libxml2 2.9.14". A library whose file is not in the
// system's library folders is named by its soname and said to be loaded
// when needed: "libxslt.so.1 (caricata al bisogno)".
std::string ViewLibraryVersions();

}  // namespace quillovar

#endif  // QUILLOVAR_VIEW_LIBRARY_VERSION_H_
