#include "view/view_input.h"

#include <climits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "text/error.h"

namespace quillovar {
namespace {

[[noreturn]] void OutOfMemory() {
  throw Error("EOutOfMemory", "Out of memory");
}

template <typename T>
T* Checked(T* made) {
  if (made == nullptr) OutOfMemory();
  return made;
}

const xmlChar* Chars(const std::string& text) {
  return reinterpret_cast<const xmlChar*>(text.c_str());
}

// libxml2 counts a text's length in an int.
int TextLength(std::string_view text) {
  if (text.size() > static_cast<size_t>(INT_MAX)) {
    throw Error("EViewError", "A text of the invoice is too long for the view");
  }
  return static_cast<int>(text.size());
}

// XSLT processors walk a document by recursion, libxslt too: a stranger's
// invoice nested 100,000 deep ran it out of stack under a stylesheet that
// relies on the built-in template rules. No invoice nests more than a dozen
// deep; this is libxml2's own limit for documents.
constexpr size_t kMaxDepth = 256;

bool IsAttachment(const XmlNode& element, const XmlNode* parent) {
  return parent != nullptr && element.local_name() == "Attachment" &&
         parent->local_name() == "Allegati";
}

// Copies the tree node by node. libxml2's own helpers look through every
// earlier attribute or declaration of an element for a clash before they
// add one (which the parser has already ruled out), so attributes and
// declarations are linked here, each in constant time: an element with
// 80,000 attributes costs 80,000 steps, not 3 billion.
class InputBuilder {
 public:
  InputBuilder(const XsltApi& api, xmlDoc* doc, AttachmentText attachments)
      : api_(api), doc_(doc), attachments_(attachments) {}

  // Walks the tree without recursion. Each node is linked into the
  // document as soon as it is made, so that the document owns whatever was
  // made when an error ends the walk.
  void Build(const XmlNode& root) {
    struct Open {
      const XmlNode* element;
      xmlNode* made;
      const XmlNode* next_child;
      bool text_left_out;
    };
    std::vector<Open> open;
    auto enter = [&](const XmlNode& element, const XmlNode* parent) {
      if (open.size() == kMaxDepth) {
        throw Error("EViewError", "The invoice nests elements more than " +
                                      std::to_string(kMaxDepth) +
                                      " deep; its view is not made");
      }
      scratch_.assign(element.local_name());
      xmlNode* made =
          Checked(api_.xmlNewDocNode(doc_, nullptr, Chars(scratch_), nullptr));
      if (parent == nullptr) {
        api_.xmlDocSetRootElement(doc_, made);
      } else {
        api_.xmlAddChild(open.back().made, made);
      }
      Fill(element, made);
      open.push_back({&element, made, element.first_child(),
                      attachments_ == AttachmentText::kLeftOut &&
                          IsAttachment(element, parent)});
    };
    enter(root, nullptr);
    while (!open.empty()) {
      Open& top = open.back();
      const XmlNode* child = top.next_child;
      if (child == nullptr) {
        LeaveScope(*top.element);
        open.pop_back();
        continue;
      }
      switch (child->kind()) {
        case XmlNode::Kind::kElement:
          top.next_child = child->next_sibling();
          enter(*child, top.element);  // top is gone after this
          break;
        case XmlNode::Kind::kText:
        case XmlNode::Kind::kCData:
          top.next_child = AddText(top.made, *child, top.text_left_out);
          break;
        case XmlNode::Kind::kComment:
          scratch_.assign(child->text());
          AddChild(top.made, api_.xmlNewDocComment(doc_, Chars(scratch_)));
          top.next_child = child->next_sibling();
          break;
        case XmlNode::Kind::kProcessingInstruction: {
          const std::string target(child->local_name());
          scratch_.assign(child->text());
          AddChild(top.made,
                   api_.xmlNewDocPI(doc_, Chars(target), Chars(scratch_)));
          top.next_child = child->next_sibling();
          break;
        }
      }
    }
  }

 private:
  void AddChild(xmlNode* parent, xmlNode* child) {
    api_.xmlAddChild(parent, Checked(child));
  }

  // Texts and CDATA sections side by side become one text node, as a
  // parser that reports CDATA as text makes them. Returns the node after
  // them.
  const XmlNode* AddText(xmlNode* parent, const XmlNode& first, bool left_out) {
    const XmlNode* end = first.next_sibling();
    while (end != nullptr && (end->kind() == XmlNode::Kind::kText ||
                              end->kind() == XmlNode::Kind::kCData)) {
      end = end->next_sibling();
    }
    if (left_out) return end;
    std::string_view text = first.text();
    if (first.next_sibling() != end) {
      scratch_.clear();
      for (const XmlNode* n = &first; n != end; n = n->next_sibling()) {
        scratch_.append(n->text());
      }
      text = scratch_;
    }
    // An empty CDATA section makes no node, as in any parser's tree.
    if (!text.empty()) {
      AddChild(parent, api_.xmlNewDocTextLen(
                           doc_, reinterpret_cast<const xmlChar*>(text.data()),
                           TextLength(text)));
    }
    return end;
  }

  // The element's namespace, declarations and attributes.
  void Fill(const XmlNode& element, xmlNode* made) {
    Declare(element, made);
    made->ns = Namespace(element.name_space(), made);
    xmlAttr* last = nullptr;
    for (const XmlAttribute* a = element.first_attribute(); a != nullptr;
         a = a->next) {
      last = AddAttribute(*a, made, last);
    }
  }

  // Adds the attribute after last (nullptr: as the first) and returns it.
  xmlAttr* AddAttribute(const XmlAttribute& attribute, xmlNode* element,
                        xmlAttr* last) {
    scratch_.assign(attribute.local_name);
    // No value here: libxml2 would look for entity references in it.
    xmlAttr* made = Checked(api_.xmlNewDocProp(doc_, Chars(scratch_), nullptr));
    made->parent = element;
    made->prev = last;
    (last == nullptr ? element->properties : last->next) = made;
    made->ns = Namespace(attribute.name_space, element);
    if (!attribute.value.empty()) {
      xmlNode* value = Checked(api_.xmlNewDocTextLen(
          doc_, reinterpret_cast<const xmlChar*>(attribute.value.data()),
          TextLength(attribute.value)));
      value->parent = reinterpret_cast<xmlNode*>(made);
      made->children = made->last = value;
    }
    return made;
  }

  // The element's declarations, as libxml2 keeps them on the element, and
  // in scope for it and what it holds until LeaveScope.
  void Declare(const XmlNode& element, xmlNode* made) {
    xmlNs* last = nullptr;
    for (const XmlNamespaceDeclaration* d = element.first_declaration();
         d != nullptr; d = d->next) {
      const XmlNamespace& binding = *d->binding;
      // The xml prefix is bound in every document; libxml2 refuses it.
      if (binding.prefix == "xml") continue;
      xmlNs* ns = NewNs(binding);
      (last == nullptr ? made->nsDef : last->next) = ns;
      last = ns;
      in_scope_[binding.prefix].push_back(ns);
    }
  }

  void LeaveScope(const XmlNode& element) {
    for (const XmlNamespaceDeclaration* d = element.first_declaration();
         d != nullptr; d = d->next) {
      if (d->binding->prefix == "xml") continue;
      in_scope_[d->binding->prefix].pop_back();
    }
  }

  xmlNs* NewNs(const XmlNamespace& binding) {
    const std::string uri = binding.uri;
    const std::string prefix = binding.prefix;
    return Checked(api_.xmlNewNs(nullptr, Chars(uri),
                                 prefix.empty() ? nullptr : Chars(prefix)));
  }

  // The libxml2 namespace of a name written with ns: the declaration in
  // scope for its prefix.
  xmlNs* Namespace(const XmlNamespace* ns, xmlNode* element) {
    if (ns == nullptr) return nullptr;
    if (ns->prefix == "xml") {
      if (xml_ == nullptr) {
        xml_ = Checked(api_.xmlSearchNs(
            doc_, element, reinterpret_cast<const xmlChar*>("xml")));
      }
      return xml_;
    }
    const auto found = in_scope_.find(ns->prefix);
    if (found != in_scope_.end() && !found->second.empty() &&
        reinterpret_cast<const char*>(found->second.back()->href) == ns->uri) {
      return found->second.back();
    }
    // The parser saw a declaration for every prefix it resolved, so this is
    // never reached; should it be, the name still comes out right, declared
    // on its own element.
    xmlNs* declared = NewNs(*ns);
    declared->next = element->nsDef;
    element->nsDef = declared;
    return declared;
  }

  const XsltApi& api_;
  xmlDoc* doc_;
  AttachmentText attachments_;
  // The declarations in scope, innermost last, by prefix ("" for the
  // default namespace). Prefixes are the tree's strings, which outlive this.
  std::unordered_map<std::string_view, std::vector<xmlNs*>> in_scope_;
  xmlNs* xml_ = nullptr;
  std::string scratch_;
};

}  // namespace

XsltPtr<xmlDoc> BuildViewInput(const XsltApi& api, const XmlDocument& invoice,
                               AttachmentText attachments) {
  XsltPtr<xmlDoc> doc(
      Checked(api.xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"))));
  InputBuilder(api, doc.get(), attachments).Build(*invoice.root());
  return doc;
}

}  // namespace quillovar
