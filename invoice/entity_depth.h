// How deeply the internal entities of a document nest. Expat expands an
// entity that refers to another one by recursion, so a chain of a few
// thousand entities, each referring to the one before, runs it out of stack
// while expanding to a handful of bytes, which its amplification limit
// cannot see. Measuring each chain as its entities are declared (their
// values are known then) lets the parse refuse such a document first.
#ifndef QUILLOVAR_INVOICE_ENTITY_DEPTH_H_
#define QUILLOVAR_INVOICE_ENTITY_DEPTH_H_

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quillovar {

class EntityDepths {
 public:
  // Far beyond any document a person writes, far below what the stack takes.
  static constexpr int kMaxDepth = 64;

  // Records the internal entity name (a parameter entity when parameter)
  // with its replacement text value. Entities may be declared in any order:
  // a reference to one not yet declared counts once it is. Returns false
  // once some chain of references is longer than kMaxDepth (a cycle
  // included), when the document is to be refused. A second declaration of
  // a name is ignored, as the parser ignores it.
  bool Declare(bool parameter, std::string_view name, std::string_view value);

 private:
  struct Entity {
    bool declared = false;
    int depth = 0;  // 1 for a value without references
    std::vector<std::string> used_by;
  };

  std::unordered_map<std::string, Entity> entities_;  // by "&name" or "%name"
};

}  // namespace quillovar

#endif  // QUILLOVAR_INVOICE_ENTITY_DEPTH_H_
