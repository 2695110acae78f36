#include "dtd/ContentModel.h"

#include "dtd/AllGroups.h"
#include "dtd/Glushkov.h"

#include "core/Ascii.h"

#include <algorithm>
#include <cstdint>
#include <string>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

namespace {

typedef ModelNode::Occurrence Occurrence;

bool containsPcdata(const ModelNode &node)
{
  if (node.kind == ModelNode::pcdata)
    return true;
  for (const ModelNode &member : node.members)
    if (containsPcdata(member))
      return true;
  return false;
}

// Appends `node` to the sequence `seq`, its members where it is a
// sequence of its own that occurs once.
void appendTo(ModelNode &seq, ModelNode &&node)
{
  if (node.kind == ModelNode::seq && node.occurrence == ModelNode::once)
    for (ModelNode &member : node.members)
      seq.members.push_back(std::move(member));
  else
    seq.members.push_back(std::move(node));
}

void addNames(std::vector<unsigned> &into, const std::vector<unsigned> &names)
{
  NameSet seen;
  for (unsigned name : into)
    seen.insert(name);
  for (unsigned name : names)
    if (seen.insert(name))
      into.push_back(name);
}

void collectNames(const ModelNode &node, NameSet &seen, std::vector<unsigned> &into)
{
  if (node.kind == ModelNode::element) {
    if (seen.insert(node.name))
      into.push_back(node.name);
    return;
  }
  for (const ModelNode &member : node.members)
    collectNames(member, seen, into);
}

// The same model with sequences inside sequences (and choices inside
// choices) spliced in and groups of one member that add nothing
// unwrapped, so that the rules below see the tokens: (a,(b,c?)) is
// (a,b,c?).
ModelNode flatten(const ModelNode &node)
{
  if (node.kind == ModelNode::element || node.kind == ModelNode::pcdata)
    return node;
  ModelNode out(node.kind, node.occurrence);
  out.members.reserve(node.members.size());
  for (const ModelNode &member : node.members) {
    ModelNode flat = flatten(member);
    if ((node.kind == ModelNode::seq || node.kind == ModelNode::choice)
        && flat.kind == node.kind && flat.occurrence == ModelNode::once)
      for (ModelNode &inner : flat.members)
        out.members.push_back(std::move(inner));
    else
      out.members.push_back(std::move(flat));
  }
  if (out.members.size() == 1 && out.kind != ModelNode::all) {
    ModelNode only = std::move(out.members[0]);
    if (out.occurrence == ModelNode::once)
      return only;
    if (only.occurrence == ModelNode::once) {
      only.occurrence = out.occurrence;
      return only;
    }
    out.members[0] = std::move(only);
  }
  return out;
}

// `node` without the element tokens `excluded` names; false when nothing
// is left of it. A token the model requires stays (an exclusion may not
// take one away), named in `required`.
bool withoutExcluded(ModelNode &node, const NameSet &excluded, std::vector<unsigned> &required)
{
  if (node.kind == ModelNode::element)
    return !excluded.has(node.name);
  if (node.kind == ModelNode::pcdata)
    return true;
  std::vector<ModelNode> kept;
  for (ModelNode &member : node.members) {
    ModelNode copy(member);
    if (withoutExcluded(copy, excluded, required))
      kept.push_back(std::move(copy));
    else if (node.kind != ModelNode::choice && !ContentModel::nullable(member)) {
      ContentModel::names(member, required);
      kept.push_back(std::move(member));
    }
  }
  node.members = std::move(kept);
  return !node.members.empty();
}

// For each position, and last for the model's start, the inclusions that
// cannot come next there: in time of the follow sets and the inclusions
// together. False when they would add more than `limit` tokens.
bool inclusionLoops(const Glushkov &positions, const std::vector<unsigned> &inclusions,
                    size_t limit, std::vector<std::vector<unsigned> > &loops)
{
  unsigned top = 0;
  for (unsigned name : inclusions)
    top = std::max(top, name);
  std::vector<size_t> stamp(top + 1, size_t(-1));
  loops.assign(positions.positions() + 1, std::vector<unsigned>());
  size_t total = 0;
  for (size_t p = 0; p <= positions.positions(); p++) {
    positions.forEachFollowName(p, [&](unsigned name) {
      if (name <= top)
        stamp[name] = p;
    });
    for (unsigned name : inclusions)
      if (stamp[name] != p)
        loops[p].push_back(name);
    total += loops[p].size();
    if (total > limit)
      return false;
  }
  return true;
}

// Each element token `a` at position p becomes (a, (I − what can follow
// p)*): an inclusion the model can take there is the model's.
ModelNode followEach(const ModelNode &node, const std::vector<std::vector<unsigned> > &loops,
                     size_t &p)
{
  if (node.kind == ModelNode::pcdata) {
    p++;
    return node;
  }
  if (node.kind == ModelNode::element) {
    const std::vector<unsigned> &loop = loops[p++];
    if (loop.empty())
      return node;
    ModelNode pair(ModelNode::seq, node.occurrence);
    pair.members.push_back(leaf(node.name));
    pair.members.push_back(repeatedChoice(loop));
    return pair;
  }
  ModelNode out(node.kind, node.occurrence);
  out.members.reserve(node.members.size());
  for (const ModelNode &member : node.members)
    out.members.push_back(followEach(member, loops, p));
  return out;
}

// SGML's rule for inclusions, written out: before the first element the
// model takes, and after each, any inclusion the model cannot take there.
// False when that would take more than maxPositions tokens.
bool applyInclusions(ModelNode &model, const std::vector<unsigned> &inclusions)
{
  Glushkov positions(model);
  std::vector<std::vector<unsigned> > loops;
  if (positions.positions() > ContentModel::maxPositions
      || !inclusionLoops(positions, inclusions,
                         ContentModel::maxPositions - positions.positions(), loops))
    return false;
  const std::vector<unsigned> &before = loops[positions.positions()];
  size_t p = 0;
  ModelNode followed = followEach(model, loops, p);
  if (before.empty()) {
    model = std::move(followed);
    return true;
  }
  ModelNode out(ModelNode::seq);
  out.members.push_back(repeatedChoice(before));
  appendTo(out, std::move(followed));
  model = std::move(out);
  return true;
}

void appendOccurrence(StringC &text, Occurrence occurrence)
{
  static const char marks[] = { 0, '?', '+', '*' };
  if (occurrence != ModelNode::once)
    text += Char(marks[occurrence]);
}

void appendNode(StringC &text, const ModelNode &node, bool sgml,
                const std::vector<StringC> &names)
{
  if (node.kind == ModelNode::element)
    text += names[node.name];
  else if (node.kind == ModelNode::pcdata)
    appendAscii(text, "#PCDATA");
  else {
    // XML has no choice of one member; a sequence of one is the same.
    char connector = node.kind == ModelNode::choice && (sgml || node.members.size() > 1) ? '|'
                     : node.kind == ModelNode::all && sgml ? '&' : ',';
    text += Char('(');
    for (size_t i = 0; i < node.members.size(); i++) {
      if (i > 0)
        text += Char(connector);
      appendNode(text, node.members[i], sgml, names);
    }
    text += Char(')');
  }
  appendOccurrence(text, node.occurrence);
}

// Whether every token of `node` may come any number of times in any order
// once it is repeated: elements, #PCDATA and choices of them.
bool anyOrder(const ModelNode &node)
{
  if (node.kind == ModelNode::element || node.kind == ModelNode::pcdata)
    return true;
  if (node.kind != ModelNode::choice && node.members.size() != 1)
    return false;
  for (const ModelNode &member : node.members)
    if (!anyOrder(member))
      return false;
  return true;
}

// XML's mixed content already: (#PCDATA), or a repeated choice of
// #PCDATA and elements, (#PCDATA|a|b)*, however it is grouped.
bool mixedShape(const ModelNode &node)
{
  ModelNode flat = flatten(node);
  // Text alone is any text, however often it may repeat.
  if (flat.kind == ModelNode::pcdata)
    return true;
  return flat.kind == ModelNode::choice && repeats(flat.occurrence) && anyOrder(flat);
}

} // namespace

bool ContentModel::nullable(const ModelNode &node)
{
  if (node.occurrence == ModelNode::opt || node.occurrence == ModelNode::rep
      || node.kind == ModelNode::pcdata)
    return true;
  switch (node.kind) {
  case ModelNode::element:
    return false;
  case ModelNode::choice:
    for (const ModelNode &member : node.members)
      if (nullable(member))
        return true;
    return node.members.empty();
  default:
    for (const ModelNode &member : node.members)
      if (!nullable(member))
        return false;
    return true;
  }
}

void ContentModel::names(const ModelNode &node, std::vector<unsigned> &into)
{
  NameSet seen;
  for (unsigned name : into)
    seen.insert(name);
  collectNames(node, seen, into);
}

bool ContentModel::deterministic(const ModelNode &model)
{
  return Glushkov(model).deterministic();
}

size_t ContentModel::tokens(const ModelNode &node)
{
  if (node.kind == ModelNode::element || node.kind == ModelNode::pcdata)
    return 1;
  size_t n = 0;
  for (const ModelNode &member : node.members)
    n += tokens(member);
  return n;
}

// Any number of the model's elements and the inclusions, in any order.
static ModelNode anyNumberOf(const ModelNode &model, const std::vector<unsigned> &inclusions)
{
  std::vector<unsigned> all;
  ContentModel::names(model, all);
  addNames(all, inclusions);
  return repeatedChoice(all);
}

// A model that XML cannot take as it is: any number of its elements in
// any order, with the reason.
static void beDeterministic(ModelNode &model, ContentModel::Result &result)
{
  model = anyNumberOf(model, std::vector<unsigned>());
  StringC why;
  appendAscii(why, "no deterministic form in XML: any number of its elements in any order");
  result.loosened.push_back(why);
}

ContentModel::Result ContentModel::convert(const ModelNode &sgml,
                                           const std::vector<unsigned> &inclusions,
                                           const std::vector<unsigned> &exclusions,
                                           bool acceptsEmpty, const std::vector<StringC> &names)
{
  Result result;
  NameSet excluded;
  for (unsigned name : exclusions)
    excluded.insert(name);
  std::vector<unsigned> included;
  for (unsigned name : inclusions)
    if (!excluded.has(name))
      included.push_back(name);
  if (containsPcdata(sgml)) {
    if (!mixedShape(sgml)) {
      // The model quoted where it is short enough to read.
      static const size_t quoted = 100;
      StringC model = sgmlText(sgml, names), why;
      appendAscii(why, "text and elements in ");
      if (model.size() <= quoted) {
        appendAscii(why, "the order of ");
        why += model;
      }
      else
        appendAscii(why, "an order XML cannot say");
      appendAscii(why, ", as any mix of them");
      result.loosened.push_back(why);
    }
    std::vector<unsigned> all, mentioned;
    ContentModel::names(sgml, mentioned);
    for (unsigned name : mentioned)
      if (!excluded.has(name))
        all.push_back(name);
    addNames(all, included);
    result.model = ModelNode(all.empty() ? ModelNode::seq : ModelNode::choice,
                             all.empty() ? ModelNode::once : ModelNode::rep);
    result.model.members.reserve(all.size() + 1);
    result.model.members.push_back(ModelNode(ModelNode::pcdata));
    for (unsigned name : all)
      result.model.members.push_back(leaf(name));
    result.mixed = true;
    return result;
  }
  ModelNode model = flatten(sgml);
  std::vector<unsigned> required;
  if (!withoutExcluded(model, excluded, required)) {
    // Nothing of the model can occur: only its inclusions, if any.
    result.model = ModelNode(ModelNode::seq);
    if (!included.empty())
      result.model.members.push_back(repeatedChoice(included));
    return result;
  }
  for (unsigned name : required) {
    StringC why;
    appendAscii(why, "the exclusion of ");
    why += names[name];
    appendAscii(why, ", which its model requires");
    result.loosened.push_back(why);
  }
  model = flatten(AllGroups::expand(std::move(model), names, result.loosened));
  // The inclusions keep a deterministic model deterministic: what may loop
  // after a token is no name that can follow it.
  if (!deterministic(model))
    beDeterministic(model, result);
  if (!included.empty() && !applyInclusions(model, included)) {
    StringC why;
    appendAscii(why, "its inclusions after each of its elements, more than ");
    appendAscii(why, std::to_string(maxPositions).c_str());
    appendAscii(why, " tokens: any number of its elements and inclusions in any order");
    result.loosened.push_back(why);
    model = anyNumberOf(model, included);
  }
  if (model.kind == ModelNode::element) {
    ModelNode group(ModelNode::seq);
    group.members.push_back(std::move(model));
    model = std::move(group);
  }
  // With its #CONREF attribute specified, the element is empty: the SGML
  // type's content is the model or nothing.
  if (acceptsEmpty && !nullable(model))
    model.occurrence = withOpt(model.occurrence);
  // The check again where it is cheap, should the construction be wrong.
  static const size_t checkedAfter = 256;
  if (tokens(model) <= checkedAfter && !deterministic(model))
    beDeterministic(model, result);
  result.model = std::move(model);
  return result;
}

StringC ContentModel::text(const ModelNode &model, bool mixed, const std::vector<StringC> &names)
{
  StringC text;
  if (!mixed && model.kind != ModelNode::element && model.members.empty()) {
    appendAscii(text, "EMPTY");
    return text;
  }
  if (mixed && model.members.size() > 1) {
    appendAscii(text, "(#PCDATA");
    for (size_t i = 1; i < model.members.size(); i++) {
      text += Char('|');
      text += names[model.members[i].name];
    }
    appendAscii(text, ")*");
    return text;
  }
  appendNode(text, model, false, names);
  return text;
}

StringC ContentModel::sgmlText(const ModelNode &model, const std::vector<StringC> &names)
{
  StringC text;
  appendNode(text, model, true, names);
  return text;
}

#ifdef SP_NAMESPACE
}
#endif
