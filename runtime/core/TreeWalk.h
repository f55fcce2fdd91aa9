#pragma once
// The one walk over an object tree that the lifecycle's bookkeeping and hooks
// use: depth first, an object before its children, the children in order. It
// is safe against the visits it makes: a visit may run hooks, and hooks may add,
// move or destroy objects (nothing is freed while a hook runs), so
//   - an object's children are read only after it has been visited: children a
//     visit adds are visited too;
//   - a child that something moved to another parent before the walk reached it
//     is skipped there (it belongs to another part of the world now).
#include <vector>

#include "runtime/core/GameObject.h"

namespace rt {

/// What a visit tells the walk.
enum class Walk { Descend, Prune, Stop };

/// Visits root's tree; visitor(GameObject&, State&) returns whether to go on below the object, and the state it leaves
/// is handed to each of its children (a flag that follows the tree down). Returns false when a visit said Stop.
template <class State, class Visit>
bool walkTree(GameObject& root, State state, Visit&& visitor) {
  Walk w = visitor(root, state);
  if (w != Walk::Descend) return w != Walk::Stop;
  const std::vector<Transform*>& first = root.transform().children();
  if (first.empty()) return true;  // a leaf costs no stack
  struct Entry {
    GameObject* object;
    const Transform* parent;
    State state;
  };
  std::vector<Entry> stack;
  auto pushChildren = [&stack](GameObject& g, const State& s) {
    const std::vector<Transform*>& children = g.transform().children();
    for (size_t i = children.size(); i-- > 0;) stack.push_back({&children[i]->gameObject(), &g.transform(), s});
  };
  pushChildren(root, state);
  while (!stack.empty()) {
    Entry e = stack.back();
    stack.pop_back();
    if (e.object->transform().parent() != e.parent) continue;
    w = visitor(*e.object, e.state);
    if (w == Walk::Stop) return false;
    if (w == Walk::Descend) pushChildren(*e.object, e.state);
  }
  return true;
}

/// Visits root's tree with no state handed down.
template <class Visit>
bool walkTree(GameObject& root, Visit&& visitor) {
  struct None {};
  return walkTree(root, None{}, [&visitor](GameObject& g, None&) { return visitor(g); });
}

}  // namespace rt
