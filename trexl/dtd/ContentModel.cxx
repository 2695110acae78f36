#include "dtd/ContentModel.h"
#include "core/Ascii.h"

#include "dtd/Glushkov.h"

#include <algorithm>
#include <cstdint>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

namespace {

typedef ModelNode::Occurrence Occurrence;

// At most this many members of an & group become the choice of their
// orderings (4! of them at most).
const size_t maxOrderedMembers = 4;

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

Occurrence withOpt(Occurrence occurrence)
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

bool repeats(Occurrence occurrence)
{
  return occurrence == ModelNode::plus || occurrence == ModelNode::rep;
}

ModelNode leaf(unsigned name, Occurrence occurrence = ModelNode::once)
{
  ModelNode node(ModelNode::element, occurrence);
  node.name = name;
  return node;
}

bool containsPcdata(const ModelNode &node)
{
  if (node.kind == ModelNode::pcdata)
    return true;
  for (const ModelNode &member : node.members)
    if (containsPcdata(member))
      return true;
  return false;
}

// Any number of the names, in any order.
ModelNode repeatedChoice(const std::vector<unsigned> &names)
{
  if (names.size() == 1)
    return leaf(names[0], ModelNode::rep);
  ModelNode node(ModelNode::choice, ModelNode::rep);
  node.members.reserve(names.size());
  for (unsigned name : names)
    node.members.push_back(leaf(name));
  return node;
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

bool namesAny(const ModelNode &node, const NameSet &names)
{
  if (node.kind == ModelNode::element)
    return names.has(node.name);
  for (const ModelNode &member : node.members)
    if (namesAny(member, names))
      return true;
  return false;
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

// The names that can begin what `node` matches.
void firstNames(const ModelNode &node, std::vector<unsigned> &into)
{
  switch (node.kind) {
  case ModelNode::element:
    into.push_back(node.name);
    break;
  case ModelNode::pcdata:
    break;
  case ModelNode::seq:
    for (const ModelNode &member : node.members) {
      firstNames(member, into);
      if (!ContentModel::nullable(member))
        break;
    }
    break;
  default:
    for (const ModelNode &member : node.members)
      firstNames(member, into);
    break;
  }
}

// A member as it is when it comes first in an ordering: present.
ModelNode present(const ModelNode &member)
{
  ModelNode node(member);
  if (node.occurrence == ModelNode::opt)
    node.occurrence = ModelNode::once;
  else if (node.occurrence == ModelNode::rep)
    node.occurrence = ModelNode::plus;
  return node;
}

// Every ordering of the members, factored on the first: deterministic
// when the members begin with different names.
ModelNode orderings(const std::vector<ModelNode> &members)
{
  if (members.size() == 1)
    return members[0];
  ModelNode choice(ModelNode::choice);
  bool allNullable = true;
  for (size_t i = 0; i < members.size(); i++) {
    std::vector<ModelNode> rest(members);
    rest.erase(rest.begin() + i);
    ModelNode ordering(ModelNode::seq);
    ordering.members.push_back(present(members[i]));
    ordering.members.push_back(orderings(rest));
    choice.members.push_back(std::move(ordering));
    allNullable = allNullable && ContentModel::nullable(members[i]);
  }
  if (allNullable)
    choice.occurrence = ModelNode::opt;
  return choice;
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

ModelNode expandAll(ModelNode &&node, std::vector<std::string> &loosened)
{
  for (ModelNode &member : node.members)
    member = expandAll(std::move(member), loosened);
  if (node.kind != ModelNode::all)
    return std::move(node);
  if (node.members.size() == 1) {
    node.kind = ModelNode::seq;
    return std::move(node);
  }
  bool ordered = node.members.size() <= maxOrderedMembers;
  NameSet seen;
  for (const ModelNode &member : node.members) {
    std::vector<unsigned> first;
    firstNames(member, first);
    for (unsigned name : first)
      ordered = ordered && seen.insert(name);
    ordered = ordered && !ContentModel::nullable(present(member));
  }
  if (ordered) {
    ModelNode result = orderings(node.members);
    result.occurrence = result.occurrence == ModelNode::opt ? withOpt(node.occurrence)
                                                            : node.occurrence;
    return result;
  }
  loosened.push_back(node.members.size() > maxOrderedMembers
                       ? "an & group of " + std::to_string(node.members.size()) + " members"
                       : "an & group whose members begin alike or can be empty");
  std::vector<unsigned> names;
  ContentModel::names(node, names);
  return repeatedChoice(names);
}

// Each element token `a` becomes (a,(I)*).
ModelNode followEach(const ModelNode &node, const std::vector<unsigned> &inclusions)
{
  if (node.kind == ModelNode::element) {
    ModelNode pair(ModelNode::seq, node.occurrence);
    pair.members.push_back(leaf(node.name));
    pair.members.push_back(repeatedChoice(inclusions));
    return pair;
  }
  ModelNode out(node.kind, node.occurrence);
  out.members.reserve(node.members.size());
  for (const ModelNode &member : node.members)
    out.members.push_back(followEach(member, inclusions));
  return out;
}

ModelNode applyInclusions(const ModelNode &model, const std::vector<unsigned> &inclusions,
                          std::vector<std::string> &loosened)
{
  NameSet included;
  for (unsigned name : inclusions)
    included.insert(name);
  ModelNode out(ModelNode::seq);
  if (!namesAny(model, included)) {
    out.members.push_back(repeatedChoice(inclusions));
    appendTo(out, followEach(model, inclusions));
    return out;
  }
  loosened.push_back("inclusions that its own model names");
  std::vector<unsigned> tail;
  if (model.kind == ModelNode::seq && model.occurrence == ModelNode::once) {
    const std::vector<ModelNode> &members = model.members;
    size_t first = 0;
    while (first < members.size() && !namesAny(members[first], included))
      first++;
    // The last required token before it keeps the model's order; from
    // there on, any of the names.
    long required = long(first) - 1;
    while (required >= 0 && ContentModel::nullable(members[required]))
      required--;
    if (required >= 0)
      out.members.push_back(repeatedChoice(inclusions));
    for (long i = 0; i < required; i++)
      appendTo(out, followEach(members[i], inclusions));
    if (required >= 0)
      appendTo(out, members[required].kind == ModelNode::element
                      ? ModelNode(members[required]) : followEach(members[required], inclusions));
    for (size_t i = size_t(required + 1); i < members.size(); i++)
      ContentModel::names(members[i], tail);
  }
  else
    ContentModel::names(model, tail);
  addNames(tail, inclusions);
  appendTo(out, repeatedChoice(tail));
  return out.members.size() == 1 ? std::move(out.members[0]) : out;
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
  if (flat.kind == ModelNode::pcdata)
    return flat.occurrence == ModelNode::once;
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

ContentModel::Result ContentModel::convert(const ModelNode &sgml,
                                           const std::vector<unsigned> &inclusions,
                                           bool acceptsEmpty)
{
  Result result;
  if (containsPcdata(sgml)) {
    if (!mixedShape(sgml))
      result.loosened.push_back("text and elements in an order that XML cannot say");
    std::vector<unsigned> all;
    names(sgml, all);
    addNames(all, inclusions);
    result.model = ModelNode(all.empty() ? ModelNode::seq : ModelNode::choice,
                             all.empty() ? ModelNode::once : ModelNode::rep);
    result.model.members.reserve(all.size() + 1);
    result.model.members.push_back(ModelNode(ModelNode::pcdata));
    for (unsigned name : all)
      result.model.members.push_back(leaf(name));
    result.mixed = true;
    return result;
  }
  ModelNode model = expandAll(flatten(sgml), result.loosened);
  if (!inclusions.empty())
    model = applyInclusions(model, inclusions, result.loosened);
  if (model.kind == ModelNode::element) {
    ModelNode group(ModelNode::seq);
    group.members.push_back(std::move(model));
    model = std::move(group);
  }
  if (acceptsEmpty && !nullable(model)) {
    model.occurrence = withOpt(model.occurrence);
    result.loosened.push_back("a #CONREF attribute, so empty content too");
  }
  if (!deterministic(model)) {
    std::vector<unsigned> all;
    names(model, all);
    model = repeatedChoice(all);
    result.loosened.push_back("not deterministic as XML requires");
  }
  result.model = std::move(model);
  return result;
}

StringC ContentModel::text(const ModelNode &model, bool mixed, const std::vector<StringC> &names)
{
  StringC text;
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
