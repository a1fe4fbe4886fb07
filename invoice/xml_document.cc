#include "invoice/xml_document.h"

#include <expat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "invoice/bulk_text.h"
#include "invoice/entity_depth.h"
#include "invoice/iconv_ptr.h"
#include "invoice/source_line.h"
#include "platform/files.h"
#include "text/error.h"
#include "text/text_helpers.h"

namespace quillovar {

GrowingText::~GrowingText() { std::free(data_); }

void GrowingText::Append(const char* data, size_t size) {
  if (size == 0) return;  // an empty comment leaves data_ null
  if (size_ + size > capacity_) {
    size_t capacity = capacity_ < 64 ? 64 : capacity_;
    while (capacity < size_ + size) capacity *= 2;
    char* grown = static_cast<char*>(std::realloc(data_, capacity));
    if (grown == nullptr) throw std::bad_alloc();
    data_ = grown;
    capacity_ = capacity;
  }
  std::memcpy(data_ + size_, data, size);
  size_ += size;
}

namespace {

// CR LF and lone CR become LF, as a conforming parser reports line breaks.
std::string NormalizeLineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out.push_back(text[i]);
    } else {
      out.push_back('\n');
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
  }
  return out;
}

}  // namespace

void NodeText::OwnRun() {
  if (run_.empty()) return;
  const std::string_view run = run_;
  run_ = std::string_view();
  const std::string normalized =
      run_has_cr_ ? NormalizeLineBreaks(run) : std::string(run);
  owned_.Append(normalized.data(), normalized.size());
}

void NodeText::Append(std::string_view text) {
  OwnRun();
  owned_.Append(text.data(), text.size());
}

void NodeText::AppendRun(std::string_view run, bool has_cr) {
  if (run_.empty() && owned_.view().empty()) {
    run_ = run;
    run_has_cr_ = has_cr;
    return;
  }
  OwnRun();
  const std::string normalized = NormalizeLineBreaks(run);
  owned_.Append(normalized.data(), normalized.size());
}

std::string_view NodeText::normalized() const {
  if (run_.empty()) return owned_.view();
  if (!run_has_cr_) return run_;
  if (!normalized_ready_) {
    normalized_run_ = NormalizeLineBreaks(run_);
    normalized_ready_ = true;
  }
  return normalized_run_;
}

const XmlNode* XmlNode::Child(std::string_view name) const {
  for (const XmlNode* c = first_child_; c != nullptr; c = c->next_sibling_) {
    if (c->is_element() && c->local_name_ == name) {
      return c;
    }
  }
  return nullptr;
}

std::string_view XmlNode::Value() const {
  if (first_child_ == nullptr) {
    throw Error("EVariantTypeCastError",
                "Could not convert variant of type (Null) into type (String)");
  }
  return ValueOrEmpty();
}

const XmlNode* XmlNode::TextChild() const {
  if (first_child_ == nullptr) {
    return nullptr;
  }
  if (child_count_ != 1 || (first_child_->kind_ != Kind::kText &&
                            first_child_->kind_ != Kind::kCData)) {
    throw Error("EXMLDocError", "Element does not contain a single text node");
  }
  return first_child_;
}

std::string_view XmlNode::ValueOrEmpty() const {
  const XmlNode* text = TextChild();
  return text == nullptr ? std::string_view() : text->text();
}

std::string_view XmlNode::RawValueOrEmpty() const {
  // Not through ValueOrEmpty: bringing a long run with CR LF line breaks
  // into the parser's form would copy all of it for nothing.
  const XmlNode* text = TextChild();
  return text == nullptr ? std::string_view() : text->text_.raw();
}

const XmlNode* Descend(const XmlNode* node,
                       std::initializer_list<std::string_view> path) {
  for (std::string_view name : path) {
    if (node == nullptr) return nullptr;
    node = node->Child(name);
  }
  return node;
}

std::optional<std::string> XmlNode::JoinedText() const {
  std::string joined;
  for (const XmlNode* c = first_child_; c != nullptr; c = c->next_sibling_) {
    if (c->kind_ == Kind::kElement) return std::nullopt;
    if (c->kind_ == Kind::kText || c->kind_ == Kind::kCData) {
      joined.append(c->text());
    }
  }
  return joined;
}

namespace {

// Separates the namespace URI, the local name and the prefix in names Expat
// reports; a control byte can never be part of any of them.
constexpr char kNamespaceSeparator = '\x01';

// A name as Expat reports it: "local", "uri<sep>local" or
// "uri<sep>local<sep>prefix".
struct ReportedName {
  std::string_view uri;
  std::string_view local;
  std::string_view prefix;
};

ReportedName SplitName(std::string_view name) {
  const size_t first = name.find(kNamespaceSeparator);
  if (first == std::string_view::npos) return {{}, name, {}};
  ReportedName split{name.substr(0, first), name.substr(first + 1), {}};
  const size_t second = split.local.find(kNamespaceSeparator);
  if (second != std::string_view::npos) {
    split.prefix = split.local.substr(second + 1);
    split.local = split.local.substr(0, second);
  }
  return split;
}

struct ParserFree {
  void operator()(XML_Parser p) const { XML_ParserFree(p); }
};
using ParserPtr = std::unique_ptr<XML_ParserStruct, ParserFree>;

// Single-byte encodings that Expat does not know, served with a table made
// by asking iconv for each byte. Multi-byte and stateful encodings are
// refused, which Expat reports as an unknown encoding.
int XMLCALL UnknownEncoding(void*, const XML_Char* name, XML_Encoding* info) {
  const IconvPtr cd = OpenIconv("UTF-32LE", name);
  if (cd == nullptr) {
    return XML_STATUS_ERROR;
  }
  for (int byte = 0; byte < 256; ++byte) {
    iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
    char in[1] = {static_cast<char>(byte)};
    unsigned char out[8];
    char* in_ptr = in;
    char* out_ptr = reinterpret_cast<char*>(out);
    size_t in_left = 1, out_left = sizeof out;
    const size_t rc = iconv(cd.get(), &in_ptr, &in_left, &out_ptr, &out_left);
    if (rc == static_cast<size_t>(-1) && errno == EINVAL) {
      return XML_STATUS_ERROR;  // the byte starts a sequence
    }
    if (rc == static_cast<size_t>(-1) || sizeof out - out_left != 4) {
      info->map[byte] = -1;
      continue;
    }
    info->map[byte] = out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24;
  }
  info->data = nullptr;
  info->convert = nullptr;
  info->release = nullptr;
  return XML_STATUS_OK;
}

bool IsWhiteSpace(std::string_view text) {
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  }
  return true;
}

}  // namespace

// Builds the tree from Expat's events. Text is collected straight into a new
// node; a node that turns out to be only white space is dropped again.
class XmlTreeBuilder {
 public:
  XmlTreeBuilder(XmlDocument* document, const BulkText* bulk)
      : document_(document),
        bulk_(bulk),
        parser_(XML_ParserCreateNS(nullptr, kNamespaceSeparator)) {
    if (!parser_) throw std::bad_alloc();
    XML_Parser p = parser_.get();
    XML_SetUserData(p, this);
    // Prefixes too, for the view: a stylesheet's output may show them.
    XML_SetReturnNSTriplet(p, XML_TRUE);
    XML_SetNamespaceDeclHandler(p, &XmlTreeBuilder::OnNamespaceDeclaration,
                                nullptr);
    XML_SetElementHandler(p, &XmlTreeBuilder::OnStart, &XmlTreeBuilder::OnEnd);
    XML_SetCharacterDataHandler(p, &XmlTreeBuilder::OnText);
    XML_SetCdataSectionHandler(p, &XmlTreeBuilder::OnCdataStart,
                               &XmlTreeBuilder::OnCdataEnd);
    XML_SetCommentHandler(p, &XmlTreeBuilder::OnComment);
    XML_SetProcessingInstructionHandler(p, &XmlTreeBuilder::OnInstruction);
    XML_SetUnknownEncodingHandler(p, &UnknownEncoding, nullptr);
    // NONET: invoices come from strangers; never read what they point at.
    XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetEntityDeclHandler(p, &XmlTreeBuilder::OnEntityDeclaration);
    XML_SetXmlDeclHandler(p, &XmlTreeBuilder::OnXmlDeclaration);
  }

  // Parses the whole text; throws EDOMParseError with the reason, the line
  // and the first 40 characters of the line in source.
  void Parse(std::string_view text, std::string_view source) {
    // Expat takes an int length; feed very large inputs in pieces.
    constexpr size_t kPiece = 1 << 30;
    do {
      const size_t piece = std::min(text.size(), kPiece);
      if (XML_Parse(parser_.get(), text.data(), static_cast<int>(piece),
                    piece == text.size()) != XML_STATUS_OK) {
        ThrowParseError(source);
      }
      text.remove_prefix(piece);
    } while (!text.empty());
  }

 private:
  [[noreturn]] void ThrowParseError(std::string_view source) {
    const XML_Parser p = parser_.get();
    const unsigned long line = XML_GetCurrentLineNumber(p);
    const std::string reason = entities_too_deep_
                                   ? "entity references nested too deeply"
                                   : XML_ErrorString(XML_GetErrorCode(p));
    throw Error("EDOMParseError",
                reason + "\nLine: " + std::to_string(line) + "\n" +
                    SourceLine(source, declared_encoding_, line),
                line);
  }

  static void XMLCALL OnStart(void* data, const XML_Char* name,
                              const XML_Char** attributes) {
    auto* self = static_cast<XmlTreeBuilder*>(data);
    self->FlushText();
    const ReportedName split = SplitName(name);
    XmlNode* node = self->AddNode(XmlNode::Kind::kElement);
    node->local_name_ = split.local;
    node->name_space_ = self->Namespace(split);
    node->first_declaration_ = std::exchange(self->pending_declarations_, {});
    self->last_declaration_ = nullptr;
    // Only those the document specifies: defaults from a DTD are not taken.
    const int specified = XML_GetSpecifiedAttributeCount(self->parser_.get());
    XmlAttribute* last = nullptr;
    for (int i = 0; i + 1 < specified; i += 2) {
      const ReportedName attribute = SplitName(attributes[i]);
      XmlAttribute* added = &self->document_->attributes_.emplace_back();
      added->name_space = self->Namespace(attribute);
      added->local_name = attribute.local;
      added->value = attributes[i + 1];
      (last == nullptr ? node->first_attribute_ : last->next) = added;
      last = added;
    }
    if (self->stack_.empty() && self->document_->root_ == nullptr) {
      self->document_->root_ = node;
    }
    self->stack_.push_back(node);
  }

  // Comes before the start of the element that makes the declaration.
  static void XMLCALL OnNamespaceDeclaration(void* data, const XML_Char* prefix,
                                             const XML_Char* uri) {
    auto* self = static_cast<XmlTreeBuilder*>(data);
    XmlNamespaceDeclaration* added =
        &self->document_->declarations_.emplace_back();
    added->binding = self->Intern(uri == nullptr ? "" : uri,
                                  prefix == nullptr ? "" : prefix);
    (self->last_declaration_ == nullptr ? self->pending_declarations_
                                        : self->last_declaration_->next) =
        added;
    self->last_declaration_ = added;
  }

  // The shared namespace of a name; nullptr for a name in no namespace.
  const XmlNamespace* Namespace(const ReportedName& name) {
    return name.uri.empty() ? nullptr : Intern(name.uri, name.prefix);
  }

  // Documents use one or two namespaces over and over: the last one found
  // is tried first, without building a key.
  const XmlNamespace* Intern(std::string_view uri, std::string_view prefix) {
    if (last_namespace_ != nullptr && last_namespace_->uri == uri &&
        last_namespace_->prefix == prefix) {
      return last_namespace_;
    }
    std::string key;
    key.reserve(uri.size() + 1 + prefix.size());
    key.append(uri).append(1, kNamespaceSeparator).append(prefix);
    const auto [it, added] = document_->namespaces_.try_emplace(std::move(key));
    if (added) {
      it->second.uri = uri;
      it->second.prefix = prefix;
    }
    last_namespace_ = &it->second;
    return last_namespace_;
  }

  static void XMLCALL OnEnd(void* data, const XML_Char*) {
    auto* self = static_cast<XmlTreeBuilder*>(data);
    self->FlushText();
    self->stack_.pop_back();
  }

  static void XMLCALL OnText(void* data, const XML_Char* s, int len) {
    auto* self = static_cast<XmlTreeBuilder*>(data);
    if (self->stack_.empty()) return;
    if (self->open_text_ == nullptr) {
      self->before_text_ = self->stack_.back()->last_child_;
      self->open_text_ = self->AddNode(self->in_cdata_ ? XmlNode::Kind::kCData
                                                       : XmlNode::Kind::kText);
    }
    NodeText& text = self->open_text_->text_;
    const std::string_view chars(s, static_cast<size_t>(len));
    if (self->bulk_ == nullptr) {
      text.Append(chars);
      return;
    }
    // Put the runs that Expat saw as placeholders back in their place.
    const size_t offset =
        static_cast<size_t>(XML_GetCurrentByteIndex(self->parser_.get()));
    self->bulk_->Expand(offset, chars, &self->next_run_,
                        [&](std::string_view piece, bool is_run, bool has_cr) {
                          is_run ? text.AppendRun(piece, has_cr)
                                 : text.Append(piece);
                        });
  }

  static void XMLCALL OnXmlDeclaration(void* data, const XML_Char*,
                                       const XML_Char* encoding, int) {
    if (encoding != nullptr) {
      static_cast<XmlTreeBuilder*>(data)->declared_encoding_ = encoding;
    }
  }

  static void XMLCALL OnEntityDeclaration(void* data, const XML_Char* name,
                                          int parameter, const XML_Char* value,
                                          int value_length, const XML_Char*,
                                          const XML_Char*, const XML_Char*,
                                          const XML_Char*) {
    auto* self = static_cast<XmlTreeBuilder*>(data);
    if (value == nullptr) return;  // external: never loaded
    if (!self->entity_depths_.Declare(
            parameter != 0, name,
            std::string_view(value, static_cast<size_t>(value_length)))) {
      self->entities_too_deep_ = true;
      XML_StopParser(self->parser_.get(), XML_FALSE);
    }
  }

  static void XMLCALL OnCdataStart(void* data) {
    auto* self = static_cast<XmlTreeBuilder*>(data);
    self->FlushText();
    self->in_cdata_ = true;
    // An empty CDATA section is still a node of its own.
    self->open_text_ = self->AddNode(XmlNode::Kind::kCData);
  }

  static void XMLCALL OnCdataEnd(void* data) {
    auto* self = static_cast<XmlTreeBuilder*>(data);
    self->open_text_ = nullptr;
    self->in_cdata_ = false;
  }

  static void XMLCALL OnComment(void* data, const XML_Char* text) {
    auto* self = static_cast<XmlTreeBuilder*>(data);
    self->FlushText();
    if (self->stack_.empty()) return;
    // The text lies between "<!--" and "-->".
    self->AddNode(XmlNode::Kind::kComment)
        ->text_.Append(self->RestoredText(text, 4, 3));
  }

  static void XMLCALL OnInstruction(void* data, const XML_Char* target,
                                    const XML_Char* text) {
    auto* self = static_cast<XmlTreeBuilder*>(data);
    self->FlushText();
    if (self->stack_.empty()) return;
    XmlNode* node = self->AddNode(XmlNode::Kind::kProcessingInstruction);
    node->local_name_ = target;
    // The text follows "<?", the target and blanks, and ends before "?>".
    size_t skip = 2 + std::strlen(target);
    if (self->bulk_ != nullptr) {
      const std::string_view s = self->bulk_->shortened();
      const size_t at =
          static_cast<size_t>(XML_GetCurrentByteIndex(self->parser_.get()));
      while (at + skip < s.size() && IsWhiteSpace(s.substr(at + skip, 1)))
        ++skip;
    }
    node->text_.Append(self->RestoredText(text, skip, 2));
  }

  // Expat's text of the current comment or instruction, with the runs it
  // holds put back: the event's bytes less `head` and `tail`, in the
  // parser's form.
  std::string RestoredText(std::string_view text, size_t head, size_t tail) {
    if (bulk_ == nullptr) return std::string(text);
    const XML_Parser p = parser_.get();
    const size_t at = static_cast<size_t>(XML_GetCurrentByteIndex(p));
    const size_t count = static_cast<size_t>(XML_GetCurrentByteCount(p));
    if (count < head + tail) return std::string(text);
    const std::optional<std::string> restored =
        bulk_->Restore(at + head, count - head - tail, &next_run_);
    return restored ? NormalizeLineBreaks(*restored) : std::string(text);
  }

  // A new node, linked as the last child of the open element (if any).
  XmlNode* AddNode(XmlNode::Kind kind) {
    XmlNode* node = &document_->nodes_.emplace_back();
    node->kind_ = kind;
    if (!stack_.empty()) {
      XmlNode* parent = stack_.back();
      if (parent->last_child_ == nullptr) {
        parent->first_child_ = node;
      } else {
        parent->last_child_->next_sibling_ = node;
      }
      parent->last_child_ = node;
      ++parent->child_count_;
    }
    return node;
  }

  // Closes the text node being filled; one of white space only is dropped.
  // It is always the newest node and the last child of its parent.
  void FlushText() {
    XmlNode* node = open_text_;
    open_text_ = nullptr;
    if (node == nullptr || node->kind_ != XmlNode::Kind::kText ||
        !IsWhiteSpace(node->text_.raw())) {
      return;
    }
    XmlNode* parent = stack_.back();
    XmlNode* before = before_text_;
    (before == nullptr ? parent->first_child_ : before->next_sibling_) =
        nullptr;
    parent->last_child_ = before;
    --parent->child_count_;
    document_->nodes_.pop_back();
  }

  XmlDocument* document_;
  const BulkText* bulk_;  // nullptr: Expat sees the input as it stands
  size_t next_run_ = 0;
  ParserPtr parser_;
  std::vector<XmlNode*> stack_;
  XmlNode* open_text_ = nullptr;
  XmlNode* before_text_ = nullptr;  // the sibling before open_text_
  bool in_cdata_ = false;
  std::string declared_encoding_;  // for the report's source line
  EntityDepths entity_depths_;
  bool entities_too_deep_ = false;
  // Declarations made for the element about to start.
  const XmlNamespaceDeclaration* pending_declarations_ = nullptr;
  XmlNamespaceDeclaration* last_declaration_ = nullptr;
  const XmlNamespace* last_namespace_ = nullptr;
};

std::unique_ptr<XmlDocument> XmlDocument::Parse(std::string_view bytes,
                                                bool shorten_bulk_text) {
  return Build(std::make_unique<XmlDocument>(), bytes, shorten_bulk_text);
}

std::unique_ptr<XmlDocument> XmlDocument::LoadFile(const std::string& path) {
  // The tree keeps views of the input, so the document owns it.
  auto document = std::make_unique<XmlDocument>();
  const int error = FileBytes::Read(path, &document->input_);
  if (error != 0) {
    throw FileError("EDOMParseError", "Cannot open file", path, error);
  }
  const std::string_view bytes = document->input_.view();
  return Build(std::move(document), bytes, true);
}

std::unique_ptr<XmlDocument> XmlDocument::Build(
    std::unique_ptr<XmlDocument> document, std::string_view bytes,
    bool shorten_bulk_text) {
  if (const std::optional<BulkText> bulk =
          shorten_bulk_text ? BulkText::Find(bytes) : std::nullopt) {
    try {
      XmlTreeBuilder(document.get(), &*bulk).Parse(bulk->shortened(), bytes);
      return document;
    } catch (const Error&) {
      // Outside the root element a placeholder is not the same mistake as
      // the run it stands for, and white space there is no mistake at all:
      // a document that fails shortened is parsed again as it stands, so
      // that errors are exactly Expat's.
      document->nodes_.clear();
      document->attributes_.clear();
      document->declarations_.clear();
      document->namespaces_.clear();
      document->root_ = nullptr;
    }
  }
  XmlTreeBuilder(document.get(), nullptr).Parse(bytes, bytes);
  return document;
}

std::string XmlParserVersion() { return XML_ExpatVersion(); }

}  // namespace quillovar
