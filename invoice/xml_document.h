// A read-only document tree over Expat with exactly the access the invoice
// step needs: the root element, local names, children of every kind in
// document order, lookup of a child element by local name, next sibling, and
// an element's value with its two errors. For the readable view it also keeps
// what a stylesheet can see of an element besides: its namespace and prefix,
// its attributes, and the namespace declarations made on it.
//
// Loading is strict and safe for files from strangers: namespace processing is
// on (an unbound prefix is an error), no external entity or DTD is ever
// loaded, internal entity expansion stays under Expat's amplification limits,
// and text nodes made only of white space are dropped. Every text reaches the
// program as UTF-8; single-byte encodings that Expat lacks (windows-1252,
// ISO-8859-15, ...) are read through tables built with iconv.
//
// Speed: Expat looks at every byte twice, which for a 40 MB attachment is
// most of a run. Long runs of plain text between a ">" and a "<" (Base64
// letters, digits, "+/=" and blanks: nothing in them can be markup) are
// therefore handed to Expat as a single "A" and put back into the tree as
// views of the input. Documents with a DOCTYPE or in another encoding than
// UTF-8, and documents that fail to parse so shortened, are parsed as they
// stand, so that every tree and every error is the one Expat gives for the
// whole input.
#ifndef QUILLOVAR_INVOICE_XML_DOCUMENT_H_
#define QUILLOVAR_INVOICE_XML_DOCUMENT_H_

#include <cstddef>
#include <deque>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/file_bytes.h"

namespace quillovar {

// A text that grows by realloc, which moves large blocks without copying, so
// that a long text does not briefly need twice its size.
class GrowingText {
 public:
  GrowingText() = default;
  GrowingText(const GrowingText&) = delete;
  GrowingText& operator=(const GrowingText&) = delete;
  ~GrowingText();
  void Append(const char* data, size_t size);
  std::string_view view() const { return {data_, size_}; }

 private:
  char* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

// The text of a node. A long run of plain text (an attachment's Base64) is
// not copied: it stays a view into the document's input, with its line breaks
// as the file has them, and is brought into the parser's form (CR LF and CR
// become LF) only if someone asks for that.
class NodeText {
 public:
  void Append(std::string_view text);  // text in the parser's form
  // A run of the input, as it stands; has_cr tells whether it holds a CR.
  void AppendRun(std::string_view run, bool has_cr);
  // The text with LF line breaks, as the parser delivers it.
  std::string_view normalized() const;
  // The same text, except that CR LF or CR may stand for LF.
  std::string_view raw() const { return run_.empty() ? owned_.view() : run_; }

 private:
  void OwnRun();

  GrowingText owned_;
  std::string_view run_;  // the whole text, while it is one run of the input
  bool run_has_cr_ = false;
  mutable std::string normalized_run_;
  mutable bool normalized_ready_ = false;
};

// A namespace URI with the prefix it was written with. One is shared by every
// name and declaration of the document that uses the same pair.
struct XmlNamespace {
  std::string uri;     // never empty for a name; "" for xmlns="" only
  std::string prefix;  // "" for the default namespace
};

// An attribute as the document specifies it (defaults that a DTD would add
// are not applied). Namespace declarations are no attributes.
struct XmlAttribute {
  const XmlNamespace* name_space = nullptr;  // nullptr: in no namespace
  std::string local_name;
  std::string value;  // as the parser normalised it
  const XmlAttribute* next = nullptr;
};

// One xmlns or xmlns:prefix attribute of an element.
struct XmlNamespaceDeclaration {
  const XmlNamespace* binding = nullptr;  // never nullptr
  const XmlNamespaceDeclaration* next = nullptr;
};

class XmlNode {
 public:
  enum class Kind { kElement, kText, kCData, kComment, kProcessingInstruction };

  Kind kind() const { return kind_; }
  bool is_element() const { return kind_ == Kind::kElement; }
  // Elements: the name without its prefix. Processing instructions: the target.
  std::string_view local_name() const { return local_name_; }
  // Text, CDATA, comment and processing-instruction data.
  std::string_view text() const { return text_.normalized(); }

  // Elements: the namespace and prefix of the name; nullptr when the element
  // is in no namespace.
  const XmlNamespace* name_space() const { return name_space_; }
  // Elements: the attributes in document order; nullptr when there are none.
  const XmlAttribute* first_attribute() const { return first_attribute_; }
  // Elements: the namespace declarations made on the element, in document
  // order; nullptr when there are none.
  const XmlNamespaceDeclaration* first_declaration() const {
    return first_declaration_;
  }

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

  // As ValueOrEmpty, except that CR LF or CR may stand for a line break: for
  // texts whose line breaks do not matter, such as Base64, and which may be
  // too long to copy.
  std::string_view RawValueOrEmpty() const;

  // The element's text and CDATA children joined, comments and processing
  // instructions left out; empty text for an element without content, and
  // nullopt when it holds an element. Never throws an Error: for texts that
  // are only reported, which must not end a run.
  std::optional<std::string> JoinedText() const;

 private:
  friend class XmlDocument;
  friend class XmlTreeBuilder;

  // The one text or CDATA child, nullptr when there is no child; throws the
  // EXMLDocError of ValueOrEmpty.
  const XmlNode* TextChild() const;

  Kind kind_ = Kind::kElement;
  std::string local_name_;
  NodeText text_;
  XmlNode* first_child_ = nullptr;
  XmlNode* last_child_ = nullptr;
  XmlNode* next_sibling_ = nullptr;
  size_t child_count_ = 0;
  const XmlNamespace* name_space_ = nullptr;
  const XmlAttribute* first_attribute_ = nullptr;
  const XmlNamespaceDeclaration* first_declaration_ = nullptr;
};

class XmlDocument {
 public:
  // Parses the file. Throws Error EDOMParseError when it cannot be read or is
  // not well-formed; the message gives Expat's reason, "Line: N" and the
  // first 40 characters of the offending line, on three lines.
  static std::unique_ptr<XmlDocument> LoadFile(const std::string& path);
  // The same for bytes already in memory (an unwrapped envelope). The
  // document refers to bytes, which must outlive it. shorten_bulk_text false
  // hands every byte to Expat, which must give the same tree and errors.
  static std::unique_ptr<XmlDocument> Parse(std::string_view bytes,
                                            bool shorten_bulk_text = true);

  // The document element; never nullptr for a loaded document.
  const XmlNode* root() const { return root_; }

  // Hands over the bytes LoadFile read (empty for Parse), so that a caller
  // can use them after the document without reading the file again. The
  // tree's texts point into them: they stay valid only while the returned
  // bytes live.
  FileBytes TakeInput() { return std::move(input_); }

 private:
  friend class XmlTreeBuilder;

  static std::unique_ptr<XmlDocument> Build(
      std::unique_ptr<XmlDocument> document, std::string_view bytes,
      bool shorten_bulk_text);

  FileBytes input_;  // the file's bytes, for a document loaded from a file
  std::deque<XmlNode> nodes_;
  std::deque<XmlAttribute> attributes_;
  std::deque<XmlNamespaceDeclaration> declarations_;
  // Every namespace and prefix pair used, by "<uri> <prefix>".
  std::unordered_map<std::string, XmlNamespace> namespaces_;
  XmlNode* root_ = nullptr;
};

// Follows a path of child elements (looked up as XmlNode::Child does) from
// node; nullptr as soon as one is missing, or when node is nullptr.
const XmlNode* Descend(const XmlNode* node,
                       std::initializer_list<std::string_view> path);

// The version of the Expat the program runs with ("expat_2.5.0").
std::string XmlParserVersion();

}  // namespace quillovar

#endif  // QUILLOVAR_INVOICE_XML_DOCUMENT_H_
