#include "dtd/InclusionSets.h"

#include <deque>
#include <set>
#include <utility>

namespace trexl {

// ORs `from` without `without` into `to`; whether `to` grew.
bool InclusionSets::unite(Bits &to, const Bits &from, const Bits &without)
{
  uint64_t grew = 0;
  for (size_t w = 0; w < words_; w++) {
    // Only bits new to `to` count as growth; that is what lets the worklist run dry.
    uint64_t add = from[w] & ~without[w] & ~to[w];
    to[w] |= add;
    grew |= add;
  }
  work_ += words_;
  return grew != 0;
}

InclusionSets::InclusionSets(const std::vector<Type> &types, unsigned long long workLimit)
: words_((types.size() + 63) / 64)
{
  size_t n = types.size();
  reached_.assign(n + 1, Bits(words_, 0));
  excluded_.assign(n + 1, Bits(words_, 0));
  for (size_t t = 0; t < n; t++)
    for (unsigned name : types[t].exclusions)
      excluded_[t][name / 64] |= uint64_t(1) << (name % 64);
  if (followContexts(types, workLimit))
    return;
  work_ = 0;
  followUnion(types, workLimit);
}

// Each context that reaches each type, from every type standing with none
// (each may be the document's): what is in force inside a type is its
// context and its own inclusions, less its exclusions, and that is what
// its model's types, its included types and (ANY) every type stand in.
// False past the work bound.
bool InclusionSets::followContexts(const std::vector<Type> &types,
                                   unsigned long long workLimit)
{
  size_t n = types.size();
  std::vector<std::set<Bits> > seen(n);
  std::deque<std::pair<size_t, Bits> > work;
  auto stand = [&](size_t type, const Bits &context) {
    work_ += words_;
    if (seen[type].insert(context).second)
      work.emplace_back(type, context);
  };
  for (size_t t = 0; t < n; t++)
    stand(t, Bits(words_, 0));
  while (!work.empty()) {
    if (work_ > workLimit)
      return false;
    size_t t = work.front().first;
    Bits inside = work.front().second;
    work.pop_front();
    for (unsigned name : types[t].inclusions)
      inside[name / 64] |= uint64_t(1) << (name % 64);
    for (size_t w = 0; w < words_; w++) {
      inside[w] &= ~excluded_[t][w];
      reached_[t][w] |= inside[w];
    }
    for (unsigned c : types[t].children)
      if (!(excluded_[t][c / 64] >> (c % 64) & 1))
        stand(c, inside);
    for (size_t w = 0; w < words_; w++)
      for (uint64_t bits = inside[w]; bits; bits &= bits - 1)
        stand(w * 64 + __builtin_ctzll(bits), inside);
    if (types[t].any)
      for (size_t c = 0; c < n; c++)
        stand(c, inside);
  }
  return true;
}

// Each type's union of what reaches it, to a fixpoint.
void InclusionSets::followUnion(const std::vector<Type> &types, unsigned long long workLimit)
{
  size_t n = types.size(), hub = n;
  for (size_t t = 0; t <= n; t++)
    reached_[t].assign(words_, 0);
  for (size_t t = 0; t < n; t++)
    for (unsigned name : types[t].inclusions)
      reached_[t][name / 64] |= uint64_t(1) << (name % 64);
  // A worklist of the sets that grew; each grows at most once per
  // inclusion of the DTD.
  std::deque<size_t> work;
  std::vector<bool> queued(n + 1, true);
  for (size_t t = 0; t <= n; t++)
    work.push_back(t);
  auto reach = [&](size_t from, size_t to) {
    if (unite(reached_[to], reached_[from], excluded_[from]) && !queued[to]) {
      queued[to] = true;
      work.push_back(to);
    }
  };
  while (!work.empty()) {
    if (work_ > workLimit) {
      assumeAll(types);
      return;
    }
    size_t t = work.front();
    work.pop_front();
    queued[t] = false;
    if (t == hub) {
      for (size_t c = 0; c < n; c++)
        reach(hub, c);
      continue;
    }
    const Bits &own = reached_[t];
    for (unsigned c : types[t].children)
      if (!(excluded_[t][c / 64] >> (c % 64) & 1))
        reach(t, c);
    // The included elements stand in it too.
    for (size_t w = 0; w < words_; w++)
      for (uint64_t bits = own[w] & ~excluded_[t][w]; bits; bits &= bits - 1)
        reach(t, w * 64 + __builtin_ctzll(bits));
    if (types[t].any)
      reach(t, hub);
  }
}

// Every inclusion of the DTD, in every type but where excluded.
void InclusionSets::assumeAll(const std::vector<Type> &types)
{
  complete_ = false;
  Bits all(words_, 0);
  for (const Type &type : types)
    for (unsigned name : type.inclusions)
      all[name / 64] |= uint64_t(1) << (name % 64);
  // Exclusions stay in their own sets, so of() still takes them off here.
  for (size_t t = 0; t < types.size(); t++)
    reached_[t] = all;
}

std::vector<unsigned> InclusionSets::of(unsigned type) const
{
  std::vector<unsigned> names;
  // Names come out in ascending order: bit 6 of word 1 is name 70.
  for (size_t w = 0; w < words_; w++)
    for (uint64_t bits = reached_[type][w] & ~excluded_[type][w]; bits; bits &= bits - 1)
      names.push_back(unsigned(w * 64 + __builtin_ctzll(bits)));
  return names;
}

} // namespace trexl
