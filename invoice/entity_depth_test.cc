/*
 * Tests EntityDepths::Declare by declaring each case's entities in order into a fresh EntityDepths
 * and checking whether every declaration was accepted. Chains at kMaxDepth and one past it,
 * declared in both orders, show that depth reaches entities declared before the ones they refer
 * to. The other cases cover cycles, self-reference, character references, general and parameter
 * entities of one name kept apart, malformed references, and repeated declarations.
 */
#include "invoice/entity_depth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quillovar {
namespace {

struct Declaration {
  bool parameter;
  std::string name;
  std::string value;
};

// A chain e0 <- e1 <- ... <- e<length-1>, each referring to the one before.
std::vector<Declaration> Chain(int length, bool parameter = false) {
  const std::string marker = parameter ? "%" : "&";
  // e0 has no references, so it has depth 1, and e<i> has depth i+1: Chain(3) ends with e2 "&e1;"
  // at depth 3, and Chain(kMax) ends exactly at the bound.
  std::vector<Declaration> chain = {{parameter, "e0", "x"}};
  for (int i = 1; i < length; ++i) {
    std::string name = "e";
    name.append(std::to_string(i));
    std::string value = marker;
    value.append("e").append(std::to_string(i - 1)).append(";");
    chain.push_back({parameter, name, value});
  }
  return chain;
}

// Declares in order; true when every declaration was accepted.
bool DeclareAll(const std::vector<Declaration>& declarations) {
  EntityDepths depths;
  for (const Declaration& d : declarations) {
    // The first refusal ends the case, since Declare keeps returning false only while some chain
    // stays past the bound.
    if (!depths.Declare(d.parameter, d.name, d.value)) return false;
  }
  return true;
}

TEST(EntityDepths, RefusesChainsPastTheBoundInAnyOrder) {
  constexpr int kMax = EntityDepths::kMaxDepth;
  // Reversed, each entity is declared before the one it refers to, so depth can only reach past
  // the bound through the used_by propagation in Declare.
  std::vector<Declaration> reversed = Chain(kMax + 1);
  std::reverse(reversed.begin(), reversed.end());
  std::vector<Declaration> reversed_fits = Chain(kMax);
  std::reverse(reversed_fits.begin(), reversed_fits.end());
  const struct {
    std::vector<Declaration> declarations;
    bool accepted;
    const char* rule;
  } cases[] = {
      {Chain(kMax), true, "a chain at the bound"},
      {Chain(kMax + 1), false, "one more"},
      {reversed_fits, true, "at the bound, declared last to first"},
      {reversed, false, "one more, declared last to first"},
      {Chain(kMax + 1, true), false, "parameter entities count too"},
      {{{false, "a", "&b;"}, {false, "b", "&a;"}}, false, "a cycle"},
      {{{false, "a", "&a;"}}, false, "an entity referring to itself"},
      {{{false, "a", "&#38;a;&#x26;"}}, true, "character references"},
      {{{false, "a", "x"}, {true, "a", "%a;"}},
       false,
       "a parameter entity is not the general one of its name"},
      {{{false, "a", "%b; & a; &;"}, {false, "b", "&a;"}},
       true,
       "only whole general references count in a general entity"},
      {{{false, "a", "x"}, {false, "a", "&a;"}},
       true,
       "a second declaration is ignored"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    EXPECT_EQ(DeclareAll(c.declarations), c.accepted);
  }
}

}  // namespace
}  // namespace quillovar
