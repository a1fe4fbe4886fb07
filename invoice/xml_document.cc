#include "invoice/xml_document.h"

#include <expat.h>
#include <fcntl.h>
#include <iconv.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform/files.h"
#include "text/error.h"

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

void GrowingText::TakeFrom(GrowingText& other) {
  std::free(data_);
  data_ = other.data_;
  size_ = other.size_;
  capacity_ = other.capacity_;
  other.data_ = nullptr;
  other.size_ = other.capacity_ = 0;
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

std::string_view XmlNode::ValueOrEmpty() const {
  if (first_child_ == nullptr) {
    return std::string_view();
  }
  if (child_count_ != 1 || (first_child_->kind_ != Kind::kText &&
                            first_child_->kind_ != Kind::kCData)) {
    throw Error("EXMLDocError", "Element does not contain a single text node");
  }
  return first_child_->text();
}

namespace {

// Separates the namespace URI from the local name in names Expat reports; a
// control byte can never be part of either.
constexpr char kNamespaceSeparator = '\x01';

struct ParserFree {
  void operator()(XML_Parser p) const { XML_ParserFree(p); }
};
using ParserPtr = std::unique_ptr<XML_ParserStruct, ParserFree>;

struct IconvClose {
  void operator()(iconv_t cd) const { iconv_close(cd); }
};
using IconvPtr =
    std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvClose>;

// Single-byte encodings that Expat does not know, served with a table made
// by asking iconv for each byte. Multi-byte and stateful encodings are
// refused, which Expat reports as an unknown encoding.
int XMLCALL UnknownEncoding(void*, const XML_Char* name, XML_Encoding* info) {
  IconvPtr cd(iconv_open("UTF-32LE", name));
  if (cd.get() == reinterpret_cast<iconv_t>(-1)) {
    cd.release();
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

// The first 40 characters of line number `line` (from 1) of the source; CR,
// LF and CR LF all end a line, as Expat counts them.
std::string SourceLine(std::string_view source, unsigned long line) {
  size_t pos = 0;
  for (unsigned long current = 1; current < line && pos < source.size(); ++pos) {
    if (source[pos] == '\n' ||
        (source[pos] == '\r' &&
         (pos + 1 >= source.size() || source[pos + 1] != '\n'))) {
      ++current;
    }
  }
  std::string out;
  for (size_t chars = 0; pos < source.size(); ++pos) {
    const char c = source[pos];
    if (c == '\n' || c == '\r') break;
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 && chars++ == 40) break;
    out.push_back(c);
  }
  return out;
}

}  // namespace

// Builds the tree from Expat's events. Text is collected straight into a new
// node; a node that turns out to be only white space is dropped again.
class XmlTreeBuilder {
 public:
  explicit XmlTreeBuilder(XmlDocument* document)
      : document_(document),
        parser_(XML_ParserCreateNS(nullptr, kNamespaceSeparator)) {
    if (!parser_) throw std::bad_alloc();
    XML_Parser p = parser_.get();
    XML_SetUserData(p, this);
    XML_SetElementHandler(p, &XmlTreeBuilder::OnStart, &XmlTreeBuilder::OnEnd);
    XML_SetCharacterDataHandler(p, &XmlTreeBuilder::OnText);
    XML_SetCdataSectionHandler(p, &XmlTreeBuilder::OnCdataStart,
                               &XmlTreeBuilder::OnCdataEnd);
    XML_SetCommentHandler(p, &XmlTreeBuilder::OnComment);
    XML_SetProcessingInstructionHandler(p, &XmlTreeBuilder::OnInstruction);
    XML_SetUnknownEncodingHandler(p, &UnknownEncoding, nullptr);
    // NONET: invoices come from strangers; never read what they point at.
    XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);
  }

  XML_Parser parser() { return parser_.get(); }

  [[noreturn]] void ThrowParseError(std::string_view source) {
    const XML_Parser p = parser_.get();
    const unsigned long line = XML_GetCurrentLineNumber(p);
    throw Error("EDOMParseError",
                std::string(XML_ErrorString(XML_GetErrorCode(p))) +
                    "\nLine: " + std::to_string(line) + "\n" +
                    SourceLine(source, line));
  }

 private:
  static void XMLCALL OnStart(void* data, const XML_Char* name,
                              const XML_Char**) {
    auto* self = static_cast<XmlTreeBuilder*>(data);
    self->FlushText();
    const char* local = std::strchr(name, kNamespaceSeparator);
    XmlNode* node = self->AddNode(XmlNode::Kind::kElement);
    node->local_name_ = local == nullptr ? name : local + 1;
    if (self->stack_.empty() && self->document_->root_ == nullptr) {
      self->document_->root_ = node;
    }
    self->stack_.push_back(node);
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
    self->open_text_->text_.Append(s, static_cast<size_t>(len));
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
    self->AddNode(XmlNode::Kind::kComment)->text_.Append(text, std::strlen(text));
  }

  static void XMLCALL OnInstruction(void* data, const XML_Char* target,
                                    const XML_Char* text) {
    auto* self = static_cast<XmlTreeBuilder*>(data);
    self->FlushText();
    if (self->stack_.empty()) return;
    XmlNode* node = self->AddNode(XmlNode::Kind::kProcessingInstruction);
    node->local_name_ = target;
    node->text_.Append(text, std::strlen(text));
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
        !IsWhiteSpace(node->text())) {
      return;
    }
    XmlNode* parent = stack_.back();
    XmlNode* before = before_text_;
    (before == nullptr ? parent->first_child_ : before->next_sibling_) = nullptr;
    parent->last_child_ = before;
    --parent->child_count_;
    document_->nodes_.pop_back();
  }

  XmlDocument* document_;
  ParserPtr parser_;
  std::vector<XmlNode*> stack_;
  XmlNode* open_text_ = nullptr;
  XmlNode* before_text_ = nullptr;  // the sibling before open_text_
  bool in_cdata_ = false;
};

std::unique_ptr<XmlDocument> XmlDocument::Parse(std::string_view bytes) {
  auto document = std::make_unique<XmlDocument>();
  XmlTreeBuilder builder(document.get());
  // Expat takes an int length; feed very large inputs in pieces.
  constexpr size_t kPiece = 1 << 30;
  do {
    const size_t piece = bytes.size() < kPiece ? bytes.size() : kPiece;
    const bool last = piece == bytes.size();
    if (XML_Parse(builder.parser(), bytes.data(), static_cast<int>(piece),
                  last) != XML_STATUS_OK) {
      builder.ThrowParseError(bytes);
    }
    bytes.remove_prefix(piece);
  } while (!bytes.empty());
  return document;
}

std::unique_ptr<XmlDocument> XmlDocument::LoadFile(const std::string& path) {
  struct FdClose {
    void operator()(const int* fd) const { close(*fd); }
  };
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    throw Error("EDOMParseError", "Cannot open file \"" + AbsolutePath(path) +
                                      "\". " + ErrnoMessage(errno));
  }
  std::unique_ptr<const int, FdClose> closer(&fd);

  auto document = std::make_unique<XmlDocument>();
  XmlTreeBuilder builder(document.get());
  constexpr int kChunk = 1 << 18;
  for (;;) {
    void* buffer = XML_GetBuffer(builder.parser(), kChunk);
    if (buffer == nullptr) throw std::bad_alloc();
    const ssize_t n = read(fd, buffer, kChunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw Error("EDOMParseError", "Cannot read file \"" + AbsolutePath(path) +
                                        "\". " + ErrnoMessage(errno));
    }
    if (XML_ParseBuffer(builder.parser(), static_cast<int>(n), n == 0) !=
        XML_STATUS_OK) {
      // Errors are rare: read the file again to show the offending line.
      std::string source;
      ReadWholeFile(path, &source);
      builder.ThrowParseError(source);
    }
    if (n == 0) break;
  }
  return document;
}

}  // namespace quillovar
