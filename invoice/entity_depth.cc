#include "invoice/entity_depth.h"

#include <algorithm>

namespace quillovar {
namespace {

// The entity references in a replacement text: "&name;" for general
// entities, "%name;" for parameter entities (in a parameter entity's text
// they are expanded when the entity is). Character references ("&#38;")
// name no entity.
std::vector<std::string_view> References(char marker, std::string_view text) {
  std::vector<std::string_view> names;
  for (size_t at = text.find(marker); at != std::string_view::npos;
       at = text.find(marker, at + 1)) {
    const size_t end = text.find_first_of(" \t\r\n&%<>\"';", at + 1);
    if (end == std::string_view::npos || text[end] != ';' || end == at + 1 ||
        text[at + 1] == '#') {
      continue;
    }
    names.push_back(text.substr(at + 1, end - at - 1));
  }
  return names;
}

}  // namespace

bool EntityDepths::Declare(bool parameter, std::string_view name,
                           std::string_view value) {
  const char marker = parameter ? '%' : '&';
  const std::string key = std::string(1, marker).append(name);
  if (entities_[key].declared) return true;

  int depth = 1;
  for (std::string_view reference : References(marker, value)) {
    Entity& used = entities_[std::string(1, marker).append(reference)];
    used.used_by.push_back(key);
    depth = std::max(depth, used.depth + 1);
  }
  Entity& entity = entities_[key];
  entity.declared = true;
  entity.depth = depth;
  if (depth > kMaxDepth) return false;

  // Entities declared before that refer to this one grow deeper with it.
  // Each depth only grows and stays under the bound, so this ends, and
  // costs at most kMaxDepth visits of each reference.
  std::vector<std::string> grown = {key};
  while (!grown.empty()) {
    const std::string current = std::move(grown.back());
    grown.pop_back();
    const int through = entities_[current].depth + 1;
    for (const std::string& user_key : entities_[current].used_by) {
      Entity& user = entities_[user_key];
      if (!user.declared || user.depth >= through) continue;
      user.depth = through;
      if (through > kMaxDepth) return false;
      grown.push_back(user_key);
    }
  }
  return true;
}

}  // namespace quillovar
