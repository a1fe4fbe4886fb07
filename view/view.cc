#include "view/view.h"

#include <memory>
#include <string>
#include <utility>

#include "platform/files.h"
#include "text/decimal.h"
#include "text/error.h"
#include "text/path_text.h"
#include "view/error_sink.h"
#include "view/stylesheet.h"
#include "view/view_input.h"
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

[[noreturn]] void Fail(const std::string& message) {
  throw Error("EViewError", message);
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
// that got no file. The blocks are found in the tree the attachment step
// walked, counted as it counted them: by their place among the elements
// from the first Allegati on.
std::vector<std::string> AllegatiLinks(const XmlDocument& invoice,
                                       const ViewRequest& request) {
  std::vector<std::string> links;
  const XmlNode* body = invoice.root()->Child("FatturaElettronicaBody");
  if (body == nullptr) return links;
  const std::vector<const std::string*> files =
      FirstFileByElement(request.attachment_files);
  size_t ordinal = 0;
  for (const XmlNode* n = body->Child("Allegati"); n != nullptr;
       n = n->next_sibling()) {
    if (!n->is_element()) continue;
    if (n->local_name() == "Allegati") {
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

ViewRequest RequestForStep(const InvoiceStep& step,
                           std::string stylesheet_path) {
  ViewRequest request;
  request.stylesheet_path = std::move(stylesheet_path);
  request.attachment_folder = NamePart(step.attachment_folder);
  for (const AttachmentRecord& attachment : step.attachments) {
    if (attachment.outcome == AttachmentOutcome::kWritten) {
      request.attachment_files.push_back(
          {attachment.element_ordinal, attachment.file_name});
    }
  }
  return request;
}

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

std::string RenderView(const XmlDocument& invoice, const ViewRequest& request) {
  const XsltApi& api = LoadXslt();
  ErrorSink errors(api);
  const bool built_in = request.stylesheet_path.empty();
  XsltPtr<xsltStylesheet> users;
  if (!built_in) {
    users = CompileUserStylesheet(api, request.stylesheet_path, errors);
  }
  xsltStylesheet* style = built_in ? BuiltInCompiled(api, errors) : users.get();
  // The program's stylesheet never reads an attachment's Base64 text, most
  // of a large invoice, so it is not copied for it; a user's stylesheet
  // gets the whole document.
  XsltPtr<xmlDoc> input = BuildViewInput(
      api, invoice,
      built_in ? AttachmentText::kLeftOut : AttachmentText::kKept);

  std::vector<std::string> hrefs = AllegatiLinks(invoice, request);
  XsltPtr<xsltTransformContext> context(
      api.xsltNewTransformContext(style, input.get()));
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
      style, input.get(), nullptr, nullptr, nullptr, context.get()));
  if (result == nullptr || context->state == XSLT_STATE_ERROR ||
      context->state == XSLT_STATE_STOPPED) {
    Fail("The stylesheet failed on this invoice: " +
         errors.Reason("transform error"));
  }
  return Serialize(api, result.get(), style);
}

void WriteView(const std::string& page_path, const XmlDocument& invoice,
               const ViewRequest& request) {
  const std::string page = RenderView(invoice, request);
  AtomicFile file;
  if (!file.Open(page_path) || !file.Write(page) || !file.Commit()) {
    ThrowFileFailure(file, page_path);
  }
}

}  // namespace quillovar
