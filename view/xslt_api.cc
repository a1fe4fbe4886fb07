#include "view/xslt_api.h"

#include <dlfcn.h>

#include <string>

#include "text/error.h"

namespace quillovar {
namespace {

// Its libxml2 comes with it, so the libxml2 functions are looked up through
// the same handle and whichever libxml2 that libxslt was built for is the
// one used.
constexpr const char* kLibrary = kXsltLibrary;

[[noreturn]] void ThrowLoadFailure(const std::string& what) {
  throw Error("EViewError",
              "Cannot load " + what +
                  ", which the view needs (Debian package libxslt1.1)");
}

// Refuses every document a stylesheet asks for, at compile time (xsl:import,
// xsl:include) and while it runs (document()): the view reads the invoice
// and the one stylesheet file, nothing else.
xmlDocPtr RefuseDocument(const xmlChar*, xmlDictPtr, int, void*, xsltLoadType) {
  return nullptr;
}

int refused_external_loads = 0;

// Refuses every external entity and DTD the parser asks for (a stylesheet's
// DOCTYPE could otherwise name any local file and put it into the page),
// and counts the refusal, so that the parse can be failed with a reason.
xmlParserInputPtr RefuseExternalEntity(const char*, const char*,
                                       xmlParserCtxtPtr) {
  ++refused_external_loads;
  return nullptr;
}

// Forbids files and the network to every transform, including through the
// defaults that a stylesheet's compile step consults.
void ForbidFilesAndNetwork(const XsltApi& api) {
  xsltSecurityPrefsPtr prefs = api.xsltNewSecurityPrefs();
  if (prefs == nullptr) {
    throw Error("EOutOfMemory", "Out of memory");
  }
  for (xsltSecurityOption option :
       {XSLT_SECPREF_READ_FILE, XSLT_SECPREF_WRITE_FILE,
        XSLT_SECPREF_CREATE_DIRECTORY, XSLT_SECPREF_READ_NETWORK,
        XSLT_SECPREF_WRITE_NETWORK}) {
    api.xsltSetSecurityPrefs(prefs, option, api.xsltSecurityForbid);
  }
  // Kept for the life of the process: libxslt holds on to the default.
  api.xsltSetDefaultSecurityPrefs(prefs);
}

XsltApi Load() {
  void* handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = dlerror();
    ThrowLoadFailure(std::string(kLibrary) + " (" +
                     (reason != nullptr ? reason : "not found") + ")");
  }
  XsltApi api;
#define QUILLOVAR_XSLT_LOOKUP(name)                                      \
  api.name = reinterpret_cast<decltype(api.name)>(dlsym(handle, #name)); \
  if (api.name == nullptr) {                                             \
    ThrowLoadFailure(std::string(kLibrary) + " (no " #name ")");         \
  }
  QUILLOVAR_XSLT_FUNCTIONS(QUILLOVAR_XSLT_LOOKUP)
#undef QUILLOVAR_XSLT_LOOKUP

  api.xmlInitParser();
  api.xsltInit();
  api.xsltSetLoaderFunc(RefuseDocument);
  api.xmlSetExternalEntityLoader(RefuseExternalEntity);
  ForbidFilesAndNetwork(api);
  return api;
}

}  // namespace

int RefusedExternalLoads() { return refused_external_loads; }

const XsltApi& LoadXslt() {
  // A failed load throws out of the initialiser, so the next call tries
  // again and reports the same reason.
  static const XsltApi api = Load();
  return api;
}

}  // namespace quillovar
