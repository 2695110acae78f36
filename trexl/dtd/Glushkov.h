// Whether a content model is deterministic, as XML requires: Glushkov's
// construction. Positions are the element tokens (and #PCDATA); the model
// is deterministic when no first or follow set holds two positions of one
// name.
//
// Owns the sets it builds for one model: every set a bitset over the
// positions (first and last sets in a pool by depth in the tree, so that
// nothing is allocated per node). Pure; used by ContentModel.
#ifndef Glushkov_INCLUDED
#define Glushkov_INCLUDED 1

#include "dtd/ModelNode.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

class Glushkov {
public:
  explicit Glushkov(const ModelNode &model);
  // In time of the sets' sizes together (at most the square of the
  // positions).
  bool deterministic() const;
  // The element positions, numbered in the order of the model's tokens.
  size_t positions() const { return positions_; }
  // Calls `each` with the name of every element that can follow position
  // `p` (or, with `p` positions(), begin the model): once per position of
  // the name, in time of the positions.
  template<class Each>
  void forEachFollowName(size_t p, Each each) const
  {
    const uint64_t *bits = &follow_[p * words_];
    for (size_t w = 0; w < words_; w++)
      for (uint64_t word = bits[w]; word; word &= word - 1) {
        unsigned name = names_[w * 64 + __builtin_ctzll(word)];
        // #PCDATA is no element.
        if (name != 0)
          each(name - 1);
      }
  }

private:
  size_t measure(const ModelNode &node, size_t depth);
  uint64_t *first(size_t depth) { return &pool_[depth * 2 * words_]; }
  uint64_t *last(size_t depth) { return &pool_[(depth * 2 + 1) * words_]; }
  void clear(uint64_t *set) { std::fill(set, set + words_, 0); }
  void unite(uint64_t *to, const uint64_t *from)
  {
    for (size_t w = 0; w < words_; w++)
      to[w] |= from[w];
  }
  void follows(const uint64_t *last, const uint64_t *first);
  void analyze(const ModelNode &node, size_t depth);

  size_t positions_;
  size_t words_;
  std::vector<unsigned> names_;
  // By position, and the first set last, each `words_` words.
  std::vector<uint64_t> follow_;
  std::vector<uint64_t> pool_;
  std::vector<bool> nullable_;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not Glushkov_INCLUDED */
