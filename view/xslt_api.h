// libxml2 and libxslt, loaded only when a view is asked for.
//
// Both libraries pull in ICU, whose loading alone costs about a millisecond:
// most of a run over a small invoice. So the program never links them; the
// first view of a run opens libxslt.so.1 (which brings its own libxml2) and
// looks up the few functions the view uses. Each pointer has the type of the
// function declared in the libraries' own headers, so a call through it is
// checked by the compiler as a direct call would be.
#ifndef QUILLOVAR_VIEW_XSLT_API_H_
#define QUILLOVAR_VIEW_XSLT_API_H_

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlerror.h>
#include <libxml/xpathInternals.h>
#include <libxslt/documents.h>
#include <libxslt/extensions.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <memory>

namespace quillovar {

// The soname of Debian's libxslt1.1, the library the view opens.
inline constexpr char kXsltLibrary[] = "libxslt.so.1";

#define QUILLOVAR_XSLT_FUNCTIONS(F) \
  F(xmlInitParser)                  \
  F(xmlReadMemory)                  \
  F(xmlSetExternalEntityLoader)     \
  F(xmlNewDoc)                      \
  F(xmlNewDocNode)                  \
  F(xmlNewNs)                       \
  F(xmlSearchNs)                    \
  F(xmlNewDocProp)                  \
  F(xmlNewDocTextLen)               \
  F(xmlNewDocComment)               \
  F(xmlNewDocPI)                    \
  F(xmlAddChild)                    \
  F(xmlDocSetRootElement)           \
  F(xmlFreeDoc)                     \
  F(xmlSetGenericErrorFunc)         \
  F(xmlSetStructuredErrorFunc)      \
  F(xmlOutputBufferCreateIO)        \
  F(xmlOutputBufferClose)           \
  F(xmlXPathPopNumber)              \
  F(xmlXPathPopNodeSet)             \
  F(xmlXPathFreeNodeSet)            \
  F(xmlXPathNewCString)             \
  F(valuePush)                      \
  F(xsltInit)                       \
  F(xsltSetGenericErrorFunc)        \
  F(xsltSetLoaderFunc)              \
  F(xsltParseStylesheetDoc)         \
  F(xsltFreeStylesheet)             \
  F(xsltNewTransformContext)        \
  F(xsltFreeTransformContext)       \
  F(xsltApplyStylesheetUser)        \
  F(xsltSaveResultTo)               \
  F(xsltNewSecurityPrefs)           \
  F(xsltFreeSecurityPrefs)          \
  F(xsltSetSecurityPrefs)           \
  F(xsltSetCtxtSecurityPrefs)       \
  F(xsltSetDefaultSecurityPrefs)    \
  F(xsltSecurityForbid)             \
  F(xsltRegisterExtFunction)

// The functions, looked up once. Never unloaded: the process ends soon.
struct XsltApi {
#define QUILLOVAR_XSLT_MEMBER(name) decltype(&::name) name = nullptr;
  QUILLOVAR_XSLT_FUNCTIONS(QUILLOVAR_XSLT_MEMBER)
#undef QUILLOVAR_XSLT_MEMBER
};

// The loaded libraries. The first call opens them and sets their process-wide
// state: no network, no file access from a transform, no external entity or
// DTD loaded by the parser, errors collected rather than printed. Throws
// Error EViewError when the library cannot be opened or lacks a function
// (libxslt not installed on this machine).
const XsltApi& LoadXslt();

// How many times the parser has asked for an external entity or DTD since
// the libraries were loaded; each time it was refused. A parse that raises
// the count referred to something outside its own text.
int RefusedExternalLoads();

// Owners of the libraries' objects.
struct XsltFree {
  void operator()(xmlDoc* p) const { LoadXslt().xmlFreeDoc(p); }
  void operator()(xsltStylesheet* p) const { LoadXslt().xsltFreeStylesheet(p); }
  void operator()(xsltTransformContext* p) const {
    LoadXslt().xsltFreeTransformContext(p);
  }
};
template <typename T>
using XsltPtr = std::unique_ptr<T, XsltFree>;

}  // namespace quillovar

#endif  // QUILLOVAR_VIEW_XSLT_API_H_
