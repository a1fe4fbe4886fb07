// The stylesheets of the view: the one built into the program and a user's
// file, each read and compiled safely.
#ifndef QUILLOVAR_VIEW_STYLESHEET_H_
#define QUILLOVAR_VIEW_STYLESHEET_H_

#include <string>

#include "view/error_sink.h"
#include "view/xslt_api.h"

namespace quillovar {

// The program's stylesheet, compiled at the first call and kept for the life
// of the process: a run makes one page, and freeing it would only cost time
// at the end of the run. Throws Error EViewError when it does not compile,
// with the reason collected in errors (the first caller's).
xsltStylesheet* BuiltInCompiled(const XsltApi& api, const ErrorSink& errors);

// The user's stylesheet file at path, read and compiled. Only a regular file
// is read; its internal entities are expanded, its external entities and
// external DTD subset never loaded. Throws Error EViewError with a reason
// when the file is missing, is not a regular file, cannot be read, refers to
// an external entity or DTD, is not well-formed or is not XSLT.
XsltPtr<xsltStylesheet> CompileUserStylesheet(const XsltApi& api,
                                              const std::string& path,
                                              const ErrorSink& errors);

}  // namespace quillovar

#endif  // QUILLOVAR_VIEW_STYLESHEET_H_
