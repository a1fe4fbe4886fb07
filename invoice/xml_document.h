// A read-only document tree over Expat with exactly the access the invoice
// step needs: the root element, local names, children of every kind in
// document order, lookup of a child element by local name, next sibling, and
// an element's value with its two errors.
//
// Loading is strict and safe for files from strangers: namespace processing is
// on (an unbound prefix is an error), no external entity or DTD is ever
// loaded, internal entity expansion stays under Expat's amplification limits,
// and text nodes made only of white space are dropped. Every text reaches the
// program as UTF-8; single-byte encodings that Expat lacks (windows-1252,
// ISO-8859-15, ...) are read through tables built with iconv.
#ifndef QUILLOVAR_INVOICE_XML_DOCUMENT_H_
#define QUILLOVAR_INVOICE_XML_DOCUMENT_H_

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

namespace quillovar {

// A text that grows by realloc, which moves large blocks without copying, so
// that a 40 MB attachment does not briefly need twice its size.
class GrowingText {
 public:
  GrowingText() = default;
  GrowingText(const GrowingText&) = delete;
  GrowingText& operator=(const GrowingText&) = delete;
  ~GrowingText();
  void Append(const char* data, size_t size);
  void Clear() { size_ = 0; }
  std::string_view view() const { return {data_, size_}; }
  void TakeFrom(GrowingText& other);

 private:
  char* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

class XmlNode {
 public:
  enum class Kind { kElement, kText, kCData, kComment, kProcessingInstruction };

  Kind kind() const { return kind_; }
  bool is_element() const { return kind_ == Kind::kElement; }
  // Elements: the name without its prefix. Processing instructions: the target.
  std::string_view local_name() const { return local_name_; }
  // Text, CDATA, comment and processing-instruction data.
  std::string_view text() const { return text_.view(); }

  const XmlNode* first_child() const { return first_child_; }
  const XmlNode* next_sibling() const { return next_sibling_; }
  size_t child_count() const { return child_count_; }

  // The first child element whose local name is name, letter case exact;
  // nullptr when there is none.
  const XmlNode* Child(std::string_view name) const;

  // The text of the element's one text or CDATA child. Throws Error
  // EVariantTypeCastError ("Could not convert variant of type (Null) into
  // type (String)") when the element has no content, and EXMLDocError
  // ("Element does not contain a single text node") when it has more than one
  // child or a child of another kind.
  std::string_view Value() const;

  // As Value, but an element without content reads as empty text.
  std::string_view ValueOrEmpty() const;

 private:
  friend class XmlDocument;
  friend class XmlTreeBuilder;

  Kind kind_ = Kind::kElement;
  std::string local_name_;
  GrowingText text_;
  XmlNode* first_child_ = nullptr;
  XmlNode* last_child_ = nullptr;
  XmlNode* next_sibling_ = nullptr;
  size_t child_count_ = 0;
};

class XmlDocument {
 public:
  // Parses the file. Throws Error EDOMParseError when it cannot be read or is
  // not well-formed; the message gives Expat's reason, "Line: N" and the
  // first 40 characters of the offending line, on three lines.
  static std::unique_ptr<XmlDocument> LoadFile(const std::string& path);
  // The same for bytes already in memory (an unwrapped envelope).
  static std::unique_ptr<XmlDocument> Parse(std::string_view bytes);

  // The document element; never nullptr for a loaded document.
  const XmlNode* root() const { return root_; }

 private:
  friend class XmlTreeBuilder;

  std::deque<XmlNode> nodes_;
  XmlNode* root_ = nullptr;
};

}  // namespace quillovar

#endif  // QUILLOVAR_INVOICE_XML_DOCUMENT_H_
