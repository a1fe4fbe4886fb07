#include "view/stylesheet.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/io.h"
#include "platform/scoped_fd.h"
#include "text/error.h"
#include "view/view.h"

namespace quillovar {
namespace {

[[noreturn]] void Fail(const std::string& message) {
  throw Error("EViewError", message);
}

int CheckedSize(std::string_view bytes, const char* what) {
  if (bytes.size() > static_cast<size_t>(INT_MAX)) {
    Fail(std::string(what) + " is too large for the view");
  }
  return static_cast<int>(bytes.size());
}

// The stylesheet is the user's own choice, so its internal entities are
// expanded as any XSLT processor does. Its external entities and external
// DTD subset are never loaded: a DOCTYPE could name any local file and put
// it into every page. One that refers to them is refused.
XsltPtr<xsltStylesheet> CompileStylesheet(const XsltApi& api,
                                          std::string_view bytes,
                                          const std::string& name,
                                          const ErrorSink& errors) {
  const int refused_before = RefusedExternalLoads();
  XsltPtr<xmlDoc> doc(api.xmlReadMemory(
      bytes.data(), CheckedSize(bytes, "The stylesheet"), name.c_str(), nullptr,
      XML_PARSE_NONET | XML_PARSE_NOENT | XML_PARSE_NOCDATA));
  const bool external_subset = doc != nullptr && doc->intSubset != nullptr &&
                               (doc->intSubset->ExternalID != nullptr ||
                                doc->intSubset->SystemID != nullptr);
  if (RefusedExternalLoads() != refused_before || external_subset) {
    Fail("Stylesheet \"" + name +
         "\" refers to an external entity or DTD, which the view never "
         "loads");
  }
  if (doc == nullptr) {
    Fail("Stylesheet \"" + name +
         "\" is not well-formed XML: " + errors.Reason("unreadable"));
  }
  XsltPtr<xsltStylesheet> style(api.xsltParseStylesheetDoc(doc.get()));
  if (style == nullptr) {
    Fail("Stylesheet \"" + name + "\" is not an XSLT stylesheet: " +
         errors.Reason("no stylesheet element"));
  }
  doc.release();  // the stylesheet owns its document now
  if (style->errors != 0) {
    Fail("Stylesheet \"" + name +
         "\" has errors: " + errors.Reason("compile error"));
  }
  return style;
}

// The user's stylesheet file. Only a regular file is read: a FIFO would
// hold the run for ever and a device such as /dev/zero would fill memory.
// It is looked at before it is opened, and opened without waiting, in case
// it was replaced in between.
std::string ReadStylesheet(const std::string& path) {
  const std::string shown = AbsolutePath(path);
  auto fail = [&shown](const std::string& reason) {
    Fail("Cannot read stylesheet \"" + shown + "\". " + reason);
  };
  auto check = [&fail](const struct stat& st) {
    if (S_ISDIR(st.st_mode)) fail(ErrnoMessage(EISDIR));
    if (!S_ISREG(st.st_mode)) fail("It is not a regular file");
    if (st.st_size > INT_MAX) fail("It is too large for the view");
  };
  struct stat st;
  if (stat(path.c_str(), &st) != 0) fail(ErrnoMessage(errno));
  check(st);
  const ScopedFD fd(
      open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd.is_valid()) fail(ErrnoMessage(errno));
  if (fstat(fd.get(), &st) != 0) fail(ErrnoMessage(errno));
  check(st);
  std::string bytes;
  if (const int error = ReadAll(fd.get(), &bytes)) fail(ErrnoMessage(error));
  return bytes;
}

}  // namespace

// The stylesheet built into the program has no DOCTYPE and no entities; it is
// compiled with the same care as a user's all the same.
xsltStylesheet* BuiltInCompiled(const XsltApi& api, const ErrorSink& errors) {
  static xsltStylesheet* const compiled =
      CompileStylesheet(api, BuiltInStylesheet(), "quillovar.xsl", errors)
          .release();
  return compiled;
}

XsltPtr<xsltStylesheet> CompileUserStylesheet(const XsltApi& api,
                                              const std::string& path,
                                              const ErrorSink& errors) {
  return CompileStylesheet(api, ReadStylesheet(path), AbsolutePath(path),
                           errors);
}

}  // namespace quillovar
