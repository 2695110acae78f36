// The inclusions in force in each element type, wherever it stands in a
// document: SGML's inclusions followed down the DTD. An inclusion reaches
// every element that can stand below the type that declares it, through
// its model, through ANY content and through the included elements
// themselves (which inherit their context's inclusions); a type's own
// exclusions keep an inclusion out of it and of what stands below it.
//
// Exactly, the contexts are followed: each set of inclusions in force
// that can reach a type, so that an included element brings a context's
// inclusions only where the type that includes it really is an ancestor
// (HTML's INS and DEL, included by BODY, never get HEAD's LINK through
// OBJECT, which stands in both). Past the work bound, each type's union
// of what reaches it instead: a sound superset, to a fixpoint.
//
// Owns a bitset over the element types for each type. Pure; used by the
// DTD converter. Time and memory: at most `workLimit` word operations for
// the contexts (each a bitset of n bits, each met once per type), then for
// the union a bitset for each of n types, each growing at most once per
// inclusion (ANY reaches every type through one shared set); past the
// limit again every type gets every inclusion of the DTD (a sound
// superset) and complete() says so.
#ifndef InclusionSets_INCLUDED
#define InclusionSets_INCLUDED 1

#include <cstddef>
#include <cstdint>
#include <vector>

namespace trexl {

class InclusionSets {
public:
  struct Type {
    // The element types its model names, or with `any` every one.
    std::vector<unsigned> children;
    bool any = false;
    std::vector<unsigned> inclusions;
    std::vector<unsigned> exclusions;
  };
  // `types` by element type number.
  InclusionSets(const std::vector<Type> &types, unsigned long long workLimit);
  // The inclusions in force in `type` (its own exclusions taken out).
  std::vector<unsigned> of(unsigned type) const;
  // Whether the sets were followed to their fixpoint.
  bool complete() const { return complete_; }

private:
  typedef std::vector<uint64_t> Bits;
  bool followContexts(const std::vector<Type> &types, unsigned long long workLimit);
  void followUnion(const std::vector<Type> &types, unsigned long long workLimit);
  bool unite(Bits &to, const Bits &from, const Bits &without);
  void assumeAll(const std::vector<Type> &types);
  size_t words_;
  // By type, then one more: the set that ANY content passes to every type.
  std::vector<Bits> reached_;
  std::vector<Bits> excluded_;
  bool complete_ = true;
  unsigned long long work_ = 0;
};

} // namespace trexl

#endif /* not InclusionSets_INCLUDED */
