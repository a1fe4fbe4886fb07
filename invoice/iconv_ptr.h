#ifndef QUILLOVAR_INVOICE_ICONV_PTR_H_
#define QUILLOVAR_INVOICE_ICONV_PTR_H_

#include <iconv.h>

#include <memory>
#include <type_traits>

namespace quillovar {

struct IconvClose {
  void operator()(iconv_t cd) const { iconv_close(cd); }
};
using IconvPtr = std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvClose>;

// A converter from one encoding to another, or an empty pointer when iconv
// knows either name not.
inline IconvPtr OpenIconv(const char* to, const char* from) {
  const iconv_t cd = iconv_open(to, from);
  return IconvPtr(cd == reinterpret_cast<iconv_t>(-1) ? nullptr : cd);
}

}  // namespace quillovar

#endif  // QUILLOVAR_INVOICE_ICONV_PTR_H_
