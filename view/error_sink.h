// The error text of libxml2 and libxslt, collected for the report.
#ifndef QUILLOVAR_VIEW_ERROR_SINK_H_
#define QUILLOVAR_VIEW_ERROR_SINK_H_

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <string>

#include "view/xslt_api.h"

namespace quillovar {

// Collects the error text that libxml2 and libxslt would print, so that it
// can go into the report instead of onto the terminal, for as long as it
// lives; one at a time.
class ErrorSink {
 public:
  explicit ErrorSink(const XsltApi& api) : api_(api) {
    api_.xmlSetStructuredErrorFunc(nullptr, nullptr);
    api_.xmlSetGenericErrorFunc(this, Collect);
    api_.xsltSetGenericErrorFunc(this, Collect);
  }
  ~ErrorSink() {
    api_.xmlSetGenericErrorFunc(nullptr, Discard);
    api_.xsltSetGenericErrorFunc(nullptr, Discard);
  }
  ErrorSink(const ErrorSink&) = delete;
  ErrorSink& operator=(const ErrorSink&) = delete;

  // The first non-empty line collected, or fallback.
  std::string Reason(const char* fallback) const {
    size_t begin = 0;
    while (begin < text_.size()) {
      size_t end = text_.find('\n', begin);
      if (end == std::string::npos) end = text_.size();
      if (end > begin) {
        return text_.substr(begin, std::min(end - begin, kMaxReason));
      }
      begin = end + 1;
    }
    return fallback;
  }

 private:
  // The first line of libxml2's and libxslt's error output is a person's
  // reason; the rest repeats the source line with a caret.
  static constexpr size_t kMaxReason = 300;

  static void Collect(void* sink, const char* format, ...) {
    char piece[512];
    va_list args;
    va_start(args, format);
    const int n = vsnprintf(piece, sizeof piece, format, args);
    va_end(args);
    auto* self = static_cast<ErrorSink*>(sink);
    if (n > 0 && self->text_.size() < 4 * kMaxReason) {
      self->text_.append(piece, std::min<size_t>(n, sizeof piece - 1));
    }
  }
  static void Discard(void*, const char*, ...) {}

  const XsltApi& api_;
  std::string text_;
};

}  // namespace quillovar

#endif  // QUILLOVAR_VIEW_ERROR_SINK_H_
