#include "view/view.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/files.h"
#include "text/decimal.h"
#include "text/error.h"
#include "text/path_text.h"
#include "view/xslt_api.h"

extern "C" {
extern const unsigned char quillovar_view_stylesheet[];
extern const unsigned long quillovar_view_stylesheet_size;
}

namespace quillovar {
namespace {

// Where the program's stylesheet finds its extension functions: q:allegato(n),
// the link of the n-th Allegati block of the first body ("" when no file was
// written for it), and q:somma(nodes, ...), the exact sum of amounts.
// Stylesheets that do not declare the namespace are not affected.
constexpr char kExtensionNamespace[] = "urn:quillovar:view";

// The first line of libxml2's and libxslt's error output is a person's
// reason; the rest repeats the source line with a caret.
constexpr size_t kMaxReason = 300;

[[noreturn]] void Fail(const std::string& message) {
  throw Error("EViewError", message);
}

// Collects the error text that libxml2 and libxslt would print, so that it
// can go into the report instead of onto the terminal.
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

struct XsltFree {
  void operator()(xmlDoc* p) const { LoadXslt().xmlFreeDoc(p); }
  void operator()(xsltStylesheet* p) const { LoadXslt().xsltFreeStylesheet(p); }
  void operator()(xsltTransformContext* p) const {
    LoadXslt().xsltFreeTransformContext(p);
  }
};
template <typename T>
using XsltPtr = std::unique_ptr<T, XsltFree>;

int CheckedSize(std::string_view bytes, const char* what) {
  if (bytes.size() > static_cast<size_t>(INT_MAX)) {
    Fail(std::string(what) + " is too large for the view");
  }
  return static_cast<int>(bytes.size());
}

// The stylesheet is the user's own choice, so its internal entities are
// expanded as any XSLT processor does; it still loads no DTD and fetches
// nothing.
XsltPtr<xsltStylesheet> CompileStylesheet(const XsltApi& api,
                                          std::string_view bytes,
                                          const std::string& name,
                                          const ErrorSink& errors) {
  XsltPtr<xmlDoc> doc(api.xmlReadMemory(
      bytes.data(), CheckedSize(bytes, "The stylesheet"), name.c_str(), nullptr,
      XML_PARSE_NONET | XML_PARSE_NOENT | XML_PARSE_NOCDATA));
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

XsltPtr<xsltStylesheet> LoadStylesheet(const XsltApi& api,
                                       const std::string& path,
                                       const ErrorSink& errors) {
  if (path.empty()) {
    return CompileStylesheet(api, BuiltInStylesheet(), "quillovar.xsl", errors);
  }
  std::string bytes;
  const int error = ReadWholeFile(path, &bytes);
  if (error != 0) {
    Fail("Cannot read stylesheet \"" + AbsolutePath(path) + "\". " +
         ErrnoMessage(error));
  }
  return CompileStylesheet(api, bytes, AbsolutePath(path), errors);
}

// NONET: invoices come from strangers; never fetch anything they point at.
// No DTD is loaded and no entity substituted; HUGE only lifts the length
// limit of one text node, which a large attachment's Base64 passes.
XsltPtr<xmlDoc> ParseInvoice(const XsltApi& api, std::string_view xml,
                             const ErrorSink& errors) {
  XsltPtr<xmlDoc> doc(
      api.xmlReadMemory(xml.data(), CheckedSize(xml, "The invoice"), nullptr,
                        nullptr, XML_PARSE_NONET | XML_PARSE_HUGE));
  if (doc == nullptr) {
    Fail("The invoice cannot be read for the view: " +
         errors.Reason("not well-formed"));
  }
  // An entity left unexpanded would be expanded by the transform as soon as
  // a stylesheet reads the text around it, without any bound: an invoice
  // that declares entities gets no view. Real invoices declare none.
  const xmlDtd* dtd = doc->intSubset;
  if (dtd != nullptr &&
      (dtd->entities != nullptr || dtd->pentities != nullptr)) {
    Fail("The invoice declares XML entities; its view is not made");
  }
  return doc;
}

bool IsElement(const xmlNode* node, std::string_view local_name) {
  return node->type == XML_ELEMENT_NODE &&
         reinterpret_cast<const char*>(node->name) == local_name;
}

const xmlNode* FirstElement(const xmlNode* node, std::string_view local_name) {
  for (; node != nullptr; node = node->next) {
    if (IsElement(node, local_name)) return node;
  }
  return nullptr;
}

// For each element ordinal, the first file written for that element, or
// nullptr.
std::vector<const std::string*> FirstFileByElement(
    const std::vector<ViewAttachment>& files) {
  std::vector<const std::string*> first;
  for (const ViewAttachment& file : files) {
    if (file.element_ordinal >= first.size()) {
      first.resize(file.element_ordinal + 1, nullptr);
    }
    const std::string*& slot = first[file.element_ordinal];
    if (slot == nullptr) slot = &file.file_name;
  }
  return first;
}

// The link of each Allegati child of the first body, in order, "" for one
// that got no file. Blocks are found by their place among the elements from
// the first Allegati on, as the attachment step counted them: libxml2 merges
// adjacent CDATA sections and keeps blank text that other parsers drop, so
// only elements count the same in both trees.
std::vector<std::string> AllegatiLinks(const xmlDoc* invoice,
                                       const ViewRequest& request) {
  std::vector<std::string> links;
  const xmlNode* root = invoice->children;
  while (root != nullptr && root->type != XML_ELEMENT_NODE) root = root->next;
  if (root == nullptr) return links;
  const xmlNode* body = FirstElement(root->children, "FatturaElettronicaBody");
  if (body == nullptr) return links;
  const std::vector<const std::string*> files =
      FirstFileByElement(request.attachment_files);
  size_t ordinal = 0;
  for (const xmlNode* n = FirstElement(body->children, "Allegati");
       n != nullptr; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    if (IsElement(n, "Allegati")) {
      const bool written = ordinal < files.size() && files[ordinal] != nullptr;
      links.push_back(
          written ? AttachmentHref(request.attachment_folder, *files[ordinal])
                  : std::string());
    }
    ++ordinal;
  }
  return links;
}

// q:allegato(n): the link of the n-th Allegati block of the first body, or "".
void AllegatoFunction(xmlXPathParserContextPtr parser, int nargs) {
  const XsltApi& api = LoadXslt();
  if (nargs != 1) {
    api.valuePush(parser, api.xmlXPathNewCString(""));
    return;
  }
  const double n = api.xmlXPathPopNumber(parser);
  auto* transform = static_cast<xsltTransformContext*>(parser->context->extra);
  const auto* hrefs =
      static_cast<const std::vector<std::string>*>(transform->_private);
  std::string href;
  if (hrefs != nullptr && n >= 1 && n <= static_cast<double>(hrefs->size()) &&
      n == static_cast<double>(static_cast<size_t>(n))) {
    href = (*hrefs)[static_cast<size_t>(n) - 1];
  }
  api.valuePush(parser, api.xmlXPathNewCString(href.c_str()));
}

// The text an amount element holds: its text children joined; false when
// it holds elements, which no amount does.
bool AmountText(const xmlNode* node, std::string* text) {
  auto append = [text](const xmlNode* n) {
    if (n->content != nullptr) {
      *text += reinterpret_cast<const char*>(n->content);
    }
  };
  if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
    append(node);
    return true;
  }
  if (node->type != XML_ELEMENT_NODE) return false;
  for (const xmlNode* n = node->children; n != nullptr; n = n->next) {
    if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
      append(n);
    } else if (n->type == XML_ELEMENT_NODE) {
      return false;
    }
  }
  return true;
}

// q:somma(nodes, ...): the exact sum of the amounts the nodes hold, rounded
// half away from zero to two decimals, as a numeral with a point
// ("-1234.50"); "" when a node holds no numeral. Every argument must be a
// node-set, so that a page can add several columns without a union.
void SommaFunction(xmlXPathParserContextPtr parser, int nargs) {
  const XsltApi& api = LoadXslt();
  DecimalSum sum;
  for (int i = 0; i < nargs; ++i) {
    xmlNodeSetPtr nodes = api.xmlXPathPopNodeSet(parser);
    if (parser->error != 0) return;  // not a node-set: libxslt reports it
    for (int k = 0; nodes != nullptr && k < nodes->nodeNr; ++k) {
      std::string text;
      if (!AmountText(nodes->nodeTab[k], &text)) text.clear();
      if (!sum.Add(text)) break;  // the sum is unusable from here on
    }
    api.xmlXPathFreeNodeSet(nodes);
  }
  api.valuePush(parser, api.xmlXPathNewCString(sum.Rounded(2).c_str()));
}

int AppendOutput(void* out, const char* buffer, int len) {
  static_cast<std::string*>(out)->append(buffer, len);
  return len;
}
int CloseOutput(void*) { return 0; }

std::string Serialize(const XsltApi& api, xmlDoc* result,
                      xsltStylesheet* style) {
  std::string page;
  xmlOutputBufferPtr out =
      api.xmlOutputBufferCreateIO(AppendOutput, CloseOutput, &page, nullptr);
  if (out == nullptr) {
    throw Error("EOutOfMemory", "Out of memory");
  }
  const int saved = api.xsltSaveResultTo(out, result, style);
  const int closed = api.xmlOutputBufferClose(out);  // frees out
  if (saved < 0 || closed < 0) {
    Fail("The page could not be written out");
  }
  return page;
}

}  // namespace

std::string ViewPathFor(std::string_view xml_path) {
  return std::string(WithoutExtension(xml_path)) + ".html";
}

std::string AttachmentHref(std::string_view folder, std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string href;
  auto append = [&href](std::string_view part) {
    for (const unsigned char c : part) {
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
          (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
          c == '~') {
        href += static_cast<char>(c);
      } else {
        href += '%';
        href += kHex[c >> 4];
        href += kHex[c & 15];
      }
    }
  };
  append(folder);
  href += '/';
  append(name);
  return href;
}

std::string_view BuiltInStylesheet() {
  return std::string_view(
      reinterpret_cast<const char*>(quillovar_view_stylesheet),
      quillovar_view_stylesheet_size);
}

std::string RenderView(std::string_view invoice_xml,
                       const ViewRequest& request) {
  const XsltApi& api = LoadXslt();
  ErrorSink errors(api);
  XsltPtr<xsltStylesheet> style =
      LoadStylesheet(api, request.stylesheet_path, errors);
  XsltPtr<xmlDoc> invoice = ParseInvoice(api, invoice_xml, errors);

  std::vector<std::string> hrefs = AllegatiLinks(invoice.get(), request);
  XsltPtr<xsltTransformContext> context(
      api.xsltNewTransformContext(style.get(), invoice.get()));
  if (context == nullptr) {
    throw Error("EOutOfMemory", "Out of memory");
  }
  context->_private = &hrefs;
  api.xsltRegisterExtFunction(
      context.get(), reinterpret_cast<const xmlChar*>("allegato"),
      reinterpret_cast<const xmlChar*>(kExtensionNamespace), AllegatoFunction);
  api.xsltRegisterExtFunction(
      context.get(), reinterpret_cast<const xmlChar*>("somma"),
      reinterpret_cast<const xmlChar*>(kExtensionNamespace), SommaFunction);

  XsltPtr<xmlDoc> result(api.xsltApplyStylesheetUser(
      style.get(), invoice.get(), nullptr, nullptr, nullptr, context.get()));
  if (result == nullptr || context->state == XSLT_STATE_ERROR ||
      context->state == XSLT_STATE_STOPPED) {
    Fail("The stylesheet failed on this invoice: " +
         errors.Reason("transform error"));
  }
  return Serialize(api, result.get(), style.get());
}

void WriteView(const std::string& page_path, std::string_view invoice_xml,
               const ViewRequest& request) {
  const std::string page = RenderView(invoice_xml, request);
  AtomicFile file;
  if (!file.Open(page_path) || !file.Write(page) || !file.Commit()) {
    ThrowFileFailure(file, page_path);
  }
}

}  // namespace quillovar
