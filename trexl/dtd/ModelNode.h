// A content model as a tree: what the DTD's model groups are made of, and
// the few constructions every rule over them shares.
//
// Pure: values and inline functions. Used by the content models, the
// & groups' expansion and the Glushkov positions.
#ifndef ModelNode_INCLUDED
#define ModelNode_INCLUDED 1

#include "config.h"

#include <vector>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

// Element names are numbers here (the element types' indexes), which a
// table of names turns into text.
struct ModelNode {
  enum Kind { element, pcdata, seq, choice, all };
  enum Occurrence { once, opt, plus, rep };
  ModelNode(Kind k = seq, Occurrence o = once) : kind(k), occurrence(o), name(0) { }
  Kind kind;
  Occurrence occurrence;
  unsigned name;
  std::vector<ModelNode> members;
};

// A set of names, by number.
class NameSet {
public:
  bool insert(unsigned name)
  {
    if (name >= bits_.size())
      bits_.resize(name + 1, 0);
    if (bits_[name])
      return false;
    bits_[name] = 1;
    return true;
  }
  bool has(unsigned name) const { return name < bits_.size() && bits_[name]; }
private:
  std::vector<char> bits_;
};

inline ModelNode::Occurrence withOpt(ModelNode::Occurrence occurrence)
{
  switch (occurrence) {
  case ModelNode::once:
    return ModelNode::opt;
  case ModelNode::plus:
    return ModelNode::rep;
  default:
    return occurrence;
  }
}

inline bool repeats(ModelNode::Occurrence occurrence)
{
  return occurrence == ModelNode::plus || occurrence == ModelNode::rep;
}

inline ModelNode leaf(unsigned name, ModelNode::Occurrence occurrence = ModelNode::once)
{
  ModelNode node(ModelNode::element, occurrence);
  node.name = name;
  return node;
}

// Any number of the names, in any order.
inline ModelNode repeatedChoice(const std::vector<unsigned> &names)
{
  if (names.size() == 1)
    return leaf(names[0], ModelNode::rep);
  ModelNode node(ModelNode::choice, ModelNode::rep);
  node.members.reserve(names.size());
  for (unsigned name : names)
    node.members.push_back(leaf(name));
  return node;
}

#ifdef SP_NAMESPACE
}
#endif

#endif /* not ModelNode_INCLUDED */
