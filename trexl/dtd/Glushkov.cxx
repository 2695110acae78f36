#include "dtd/Glushkov.h"

#include <algorithm>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

Glushkov::Glushkov(const ModelNode &model) : positions_(0)
{
  size_t depth = measure(model, 1);
  // A word even for a model of no positions, whose sets are empty.
  words_ = positions_ / 64 + 1;
  follow_.assign((positions_ + 1) * words_, 0);
  pool_.assign(depth * 2 * words_, 0);
  nullable_.assign(depth, false);
  names_.reserve(positions_);
  analyze(model, 0);
  // The first set, as the follow set of a position before the first.
  std::copy(first(0), first(0) + words_, &follow_[positions_ * words_]);
}

bool Glushkov::deterministic() const
{
  // Each set's positions, their names stamped with the set's number: a
  // name stamped twice by one set is two positions of one name there.
  std::vector<size_t> stamp;
  for (size_t set = 0; set <= positions_; set++) {
    const uint64_t *bits = &follow_[set * words_];
    for (size_t w = 0; w < words_; w++)
      for (uint64_t word = bits[w]; word; word &= word - 1) {
        unsigned name = names_[w * 64 + __builtin_ctzll(word)];
        if (name >= stamp.size())
          stamp.resize(name + 1, size_t(-1));
        if (stamp[name] == set)
          return false;
        stamp[name] = set;
      }
  }
  return true;
}

size_t Glushkov::measure(const ModelNode &node, size_t depth)
{
  if (node.kind == ModelNode::element || node.kind == ModelNode::pcdata)
    positions_++;
  size_t deepest = depth;
  for (const ModelNode &member : node.members)
    deepest = std::max(deepest, measure(member, depth + 1));
  return deepest;
}

// Every position of `last` is followed by every one of `first`.
void Glushkov::follows(const uint64_t *last, const uint64_t *first)
{
  for (size_t w = 0; w < words_; w++)
    for (uint64_t bits = last[w]; bits; bits &= bits - 1)
      unite(&follow_[(w * 64 + __builtin_ctzll(bits)) * words_], first);
}

void Glushkov::analyze(const ModelNode &node, size_t depth)
{
  uint64_t *f = first(depth), *l = last(depth);
  clear(f);
  clear(l);
  switch (node.kind) {
  case ModelNode::element:
  case ModelNode::pcdata: {
    size_t p = names_.size();
    // #PCDATA has a name no element has.
    names_.push_back(node.kind == ModelNode::element ? node.name + 1 : 0);
    f[p / 64] |= uint64_t(1) << (p % 64);
    l[p / 64] |= uint64_t(1) << (p % 64);
    nullable_[depth] = false;
    break;
  }
  case ModelNode::seq:
    nullable_[depth] = true;
    for (const ModelNode &member : node.members) {
      analyze(member, depth + 1);
      follows(l, first(depth + 1));
      if (nullable_[depth])
        unite(f, first(depth + 1));
      if (!nullable_[depth + 1])
        clear(l);
      unite(l, last(depth + 1));
      nullable_[depth] = nullable_[depth] && nullable_[depth + 1];
    }
    break;
  default:
    nullable_[depth] = node.members.empty();
    for (const ModelNode &member : node.members) {
      analyze(member, depth + 1);
      unite(f, first(depth + 1));
      unite(l, last(depth + 1));
      nullable_[depth] = nullable_[depth] || nullable_[depth + 1];
    }
    break;
  }
  if (repeats(node.occurrence))
    follows(l, f);
  if (node.occurrence == ModelNode::opt || node.occurrence == ModelNode::rep)
    nullable_[depth] = true;
}

#ifdef SP_NAMESPACE
}
#endif
