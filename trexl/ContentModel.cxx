/*
 * Turns an SGML content model into one that XML DTD syntax can hold, widening it where XML has no
 * equal and collecting the reasons in `loosened`. A model with #PCDATA becomes flat mixed content
 * and leaves convert at once. Any other passes through flatten, expandAll and applyInclusions in
 * that order, and a last Glushkov check swaps an ambiguous result for a repeated choice of its
 * names. The steps take trees by const reference and return new ones, so the caller's model stays
 * as it was. Printing is separate and goes through appendNode for both syntaxes.
 */
#include "ContentModel.h"

#include <algorithm>
#include <set>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

namespace {

typedef ModelNode::Occurrence Occurrence;

// StringC has no order of its own.
struct NameLess {
  bool operator()(const StringC &a, const StringC &b) const
  {
    return std::lexicographical_compare(a.data(), a.data() + a.size(), b.data(),
                                        b.data() + b.size());
  }
};
typedef std::set<StringC, NameLess> NameSet;

// At most this many members of an & group become the choice of their
// orderings (4! of them at most).
const size_t maxOrderedMembers = 4;

// Adds "may be absent" to an occurrence: once becomes ? and + becomes *, while ? and * come back
// unchanged.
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

ModelNode leaf(const StringC &name, Occurrence occurrence = ModelNode::once)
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
ModelNode repeatedChoice(const std::vector<StringC> &names)
{
  // One name gives the element a* and not a group, so callers must expect either kind of node.
  if (names.size() == 1)
    return leaf(names[0], ModelNode::rep);
  ModelNode node(ModelNode::choice, ModelNode::rep);
  for (const StringC &name : names)
    node.members.push_back(leaf(name));
  return node;
}

// Appends `node` to the sequence `seq`, its members where it is a
// sequence of its own that occurs once.
void appendTo(ModelNode &seq, const ModelNode &node)
{
  if (node.kind == ModelNode::seq && node.occurrence == ModelNode::once)
    seq.members.insert(seq.members.end(), node.members.begin(), node.members.end());
  else
    seq.members.push_back(node);
}

void addNames(std::vector<StringC> &into, const std::vector<StringC> &names)
{
  // Names already in the list are dropped, since a name listed twice in a choice would make it
  // ambiguous.
  for (const StringC &name : names)
    if (std::find(into.begin(), into.end(), name) == into.end())
      into.push_back(name);
}

bool namesAny(const ModelNode &node, const std::vector<StringC> &names)
{
  std::vector<StringC> own;
  ContentModel::names(node, own);
  for (const StringC &name : own)
    if (std::find(names.begin(), names.end(), name) != names.end())
      return true;
  return false;
}

// The names that can begin what `node` matches.
void firstNames(const ModelNode &node, NameSet &into)
{
  switch (node.kind) {
  case ModelNode::element:
    into.insert(node.name);
    break;
  case ModelNode::pcdata:
    break;
  case ModelNode::seq:
    // (a?,b,c) can begin with a or b: the walk passes a? because it is nullable and stops after b.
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
  // Drops the empty match only; the case where the member is absent is left to the orderings that
  // begin with another member.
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
  // For a? & b, i = 0 gives (a,b) and i = 1 gives (b,a?), so the result is ((a,b)|(b,a?)). A lone
  // b is matched by the second branch.
  for (size_t i = 0; i < members.size(); i++) {
    std::vector<ModelNode> rest(members);
    rest.erase(rest.begin() + i);
    ModelNode ordering(ModelNode::seq);
    ordering.members.push_back(present(members[i]));
    ordering.members.push_back(orderings(rest));
    choice.members.push_back(ordering);
    allNullable = allNullable && ContentModel::nullable(members[i]);
  }
  // The branches all start with a member made present, so the empty match has to be given back
  // here: a? & b? becomes ((a,b?)|(b,a?))?.
  if (allNullable)
    choice.occurrence = ModelNode::opt;
  return choice;
}

// The same model with sequences inside sequences spliced in and groups of
// one member that add nothing unwrapped, so that the rules below see the
// tokens: (a,(b,c?)) is (a,b,c?).
ModelNode flatten(const ModelNode &node)
{
  if (node.kind == ModelNode::element || node.kind == ModelNode::pcdata)
    return node;
  ModelNode out(node.kind, node.occurrence);
  for (const ModelNode &member : node.members) {
    ModelNode flat = flatten(member);
    // Only a group that occurs once can be spliced; in (a,(b,c)+) the + belongs to the pair and
    // would be lost.
    if (node.kind == ModelNode::seq && flat.kind == ModelNode::seq
        && flat.occurrence == ModelNode::once)
      out.members.insert(out.members.end(), flat.members.begin(), flat.members.end());
    else if (node.kind == ModelNode::choice && flat.kind == ModelNode::choice
             && flat.occurrence == ModelNode::once)
      out.members.insert(out.members.end(), flat.members.begin(), flat.members.end());
    else
      out.members.push_back(flat);
  }
  // (a)? becomes a?, but (a+)? keeps its group, because one node cannot carry both marks. A
  // one-member & group is left for expandAll.
  if (out.members.size() == 1 && out.kind != ModelNode::all) {
    ModelNode &only = out.members[0];
    if (out.occurrence == ModelNode::once)
      return only;
    if (only.occurrence == ModelNode::once) {
      only.occurrence = out.occurrence;
      return only;
    }
  }
  return out;
}

ModelNode expandAll(const ModelNode &node, std::vector<std::string> &loosened)
{
  ModelNode out(node);
  // Inner groups go first, so that an outer & group is judged by what its members have become.
  for (ModelNode &member : out.members)
    member = expandAll(member, loosened);
  if (node.kind != ModelNode::all)
    return out;
  if (out.members.size() == 1) {
    out.kind = ModelNode::seq;
    return out;
  }
  bool ordered = out.members.size() <= maxOrderedMembers;
  NameSet seen;
  // Orderings are used only if no two members can begin with the same name and none can be empty
  // once present, as (a?,b?) can. `seen` runs across the members, so (a,b) & (a,c) fails at the
  // second a.
  for (const ModelNode &member : out.members) {
    NameSet first;
    firstNames(member, first);
    for (const StringC &name : first)
      ordered = ordered && seen.insert(name).second;
    ordered = ordered && !ContentModel::nullable(present(member));
  }
  if (ordered) {
    ModelNode result = orderings(out.members);
    // orderings returns ? when all members are optional, and that must be merged with the group's
    // own mark: + over ? gives *.
    result.occurrence = result.occurrence == ModelNode::opt ? withOpt(node.occurrence)
                                                            : node.occurrence;
    return result;
  }
  // The size is the reason reported when both apply. The fallback gives up order and count: five
  // members a to e become (a|b|c|d|e)*.
  loosened.push_back(out.members.size() > maxOrderedMembers
                       ? "an & group of " + std::to_string(out.members.size()) + " members"
                       : "an & group whose members begin alike or can be empty");
  std::vector<StringC> names;
  ContentModel::names(out, names);
  return repeatedChoice(names);
}

ModelNode inclusionsStar(const std::vector<StringC> &inclusions)
{
  return repeatedChoice(inclusions);
}

// Each element token `a` becomes (a,(I)*).
ModelNode followEach(const ModelNode &node, const std::vector<StringC> &inclusions)
{
  if (node.kind == ModelNode::element) {
    // The pair takes over the token's mark and the token inside occurs once. With i included, a+
    // becomes (a,i*)+, which lets i stand between two a's.
    ModelNode pair(ModelNode::seq, node.occurrence);
    pair.members.push_back(leaf(node.name));
    pair.members.push_back(inclusionsStar(inclusions));
    return pair;
  }
  ModelNode out(node);
  for (ModelNode &member : out.members)
    member = followEach(member, inclusions);
  return out;
}

ModelNode applyInclusions(const ModelNode &model, const std::vector<StringC> &inclusions,
                          std::vector<std::string> &loosened)
{
  ModelNode out(ModelNode::seq);
  // Without shared names, inclusions can go before the model and after each token: with i
  // included, (a,b) becomes (i*,(a,i*),(b,i*)).
  if (!namesAny(model, inclusions)) {
    out.members.push_back(inclusionsStar(inclusions));
    appendTo(out, followEach(model, inclusions));
    return out;
  }
  loosened.push_back("inclusions that its own model names");
  std::vector<StringC> tail;
  // Order can be kept in part only for a sequence that occurs once; in a repeated one the early
  // members could come again after the late ones.
  if (model.kind == ModelNode::seq && model.occurrence == ModelNode::once) {
    const std::vector<ModelNode> &members = model.members;
    size_t first = 0;
    // With c included, (a,b?,c) stops at first = 2. The walk back then skips the nullable b? and
    // ends at required = 0, so the result is (c*,a,(b|c)*).
    while (first < members.size() && !namesAny(members[first], inclusions))
      first++;
    // The last required token before it keeps the model's order; from
    // there on, any of the names.
    long required = long(first) - 1;
    // Signed, because it reaches -1 when nothing required comes before the shared name. The whole
    // model then goes into the tail.
    while (required >= 0 && ContentModel::nullable(members[required]))
      required--;
    if (required >= 0)
      out.members.push_back(inclusionsStar(inclusions));
    for (long i = 0; i < required; i++)
      appendTo(out, followEach(members[i], inclusions));
    // A plain element gets no inclusions of its own here: the tail right after it accepts them,
    // and two starred choices sharing names side by side would be ambiguous.
    if (required >= 0)
      appendTo(out, members[required].kind == ModelNode::element
                      ? members[required] : followEach(members[required], inclusions));
    for (size_t i = size_t(required + 1); i < members.size(); i++)
      ContentModel::names(members[i], tail);
  }
  else
    ContentModel::names(model, tail);
  addNames(tail, inclusions);
  appendTo(out, repeatedChoice(tail));
  return out.members.size() == 1 ? out.members[0] : out;
}

// Glushkov's construction: positions are the element tokens.
struct Positions {
  std::vector<StringC> names;
  // follow[p] holds the positions that can come directly after position p, so it must grow in step
  // with names.
  std::vector<std::set<size_t> > follow;
};

// What analyze reports for a subtree: whether it can match nothing, and which positions can begin
// or end a match.
struct Analysis {
  bool nullable;
  std::set<size_t> first, last;
};

Analysis analyze(const ModelNode &node, Positions &positions)
{
  Analysis result;
  switch (node.kind) {
  case ModelNode::element:
  case ModelNode::pcdata: {
    // Each token gets its own number, even for a repeated name: in (a,b,a) the two a's are 0 and
    // 2.
    size_t position = positions.names.size();
    positions.names.push_back(node.kind == ModelNode::element ? node.name : StringC());
    positions.follow.push_back(std::set<size_t>());
    result.nullable = false;
    result.first.insert(position);
    result.last.insert(position);
    break;
  }
  case ModelNode::seq:
    result.nullable = true;
    for (const ModelNode &member : node.members) {
      Analysis next = analyze(member, positions);
      // Must run before `last` is updated, as it links the ends of what came before to the starts
      // of this member. Likewise `first` below relies on `nullable` still describing the earlier
      // members only.
      for (size_t p : result.last)
        positions.follow[p].insert(next.first.begin(), next.first.end());
      if (result.nullable)
        result.first.insert(next.first.begin(), next.first.end());
      if (next.nullable)
        result.last.insert(next.last.begin(), next.last.end());
      else
        result.last = next.last;
      result.nullable = result.nullable && next.nullable;
    }
    break;
  default:
    result.nullable = node.members.empty();
    for (const ModelNode &member : node.members) {
      Analysis next = analyze(member, positions);
      result.first.insert(next.first.begin(), next.first.end());
      result.last.insert(next.last.begin(), next.last.end());
      result.nullable = result.nullable || next.nullable;
    }
    break;
  }
  // A repeat lets the end lead back to the start: in (a,b)+ the follow set of b gains a.
  if (repeats(node.occurrence))
    for (size_t p : result.last)
      positions.follow[p].insert(result.first.begin(), result.first.end());
  if (node.occurrence == ModelNode::opt || node.occurrence == ModelNode::rep)
    result.nullable = true;
  return result;
}

// Two positions with one name in a set mean that the next element alone does not tell which token
// it matches.
bool distinctNames(const std::set<size_t> &set, const Positions &positions)
{
  NameSet seen;
  for (size_t p : set)
    if (!seen.insert(positions.names[p]).second)
      return false;
  return true;
}

void appendOccurrence(StringC &text, Occurrence occurrence)
{
  // Indexed by the enum's value, so the marks must stay in the order once, opt, plus, rep.
  static const char marks[] = { 0, '?', '+', '*' };
  if (occurrence != ModelNode::once)
    text += Char(marks[occurrence]);
}

void appendAscii(StringC &text, const char *ascii)
{
  for (; *ascii; ascii++)
    text += Char((unsigned char)*ascii);
}

void appendNode(StringC &text, const ModelNode &node, bool sgml)
{
  // Parentheses go round groups only; a bare element or #PCDATA prints without them. With `sgml`
  // false an & group would come out with commas, so expandAll has to run first.
  if (node.kind == ModelNode::element)
    text += node.name;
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
      appendNode(text, node.members[i], sgml);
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
  // Two or more members in a sequence or & group stay tied together even under an outer repeat:
  // (a,b)* cannot match b alone.
  if (node.kind != ModelNode::choice && !(node.members.size() == 1))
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
  // Marks inside the choice do not matter, since the outer repeat already allows any count. The
  // caller has checked that #PCDATA is present.
  return flat.kind == ModelNode::choice && repeats(flat.occurrence) && anyOrder(flat);
}

} // namespace

bool ContentModel::nullable(const ModelNode &node)
{
  // An optional mark settles it before the members are looked at, and #PCDATA counts as nullable
  // because text may be empty.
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
    // A choice without members counts as empty content, as a sequence without members does.
    return node.members.empty();
  default:
    for (const ModelNode &member : node.members)
      if (!nullable(member))
        return false;
    return true;
  }
}

void ContentModel::names(const ModelNode &node, std::vector<StringC> &into)
{
  // Names are gathered in the order they first appear, without duplicates, and `into` may already
  // hold names from earlier calls.
  if (node.kind == ModelNode::element) {
    if (std::find(into.begin(), into.end(), node.name) == into.end())
      into.push_back(node.name);
    return;
  }
  for (const ModelNode &member : node.members)
    names(member, into);
}

// Checks the starting set and then each follow set. (a?,a) fails because both a's can begin it,
// while (a,a) passes.
bool ContentModel::deterministic(const ModelNode &model)
{
  Positions positions;
  Analysis analysis = analyze(model, positions);
  if (!distinctNames(analysis.first, positions))
    return false;
  for (const std::set<size_t> &follow : positions.follow)
    if (!distinctNames(follow, positions))
      return false;
  return true;
}

ContentModel::Result ContentModel::convert(const ModelNode &sgml,
                                           const std::vector<StringC> &inclusions,
                                           bool acceptsEmpty)
{
  Result result;
  if (containsPcdata(sgml)) {
    // Only the report depends on the shape: (#PCDATA,a) becomes (#PCDATA|a)* with a reason,
    // (#PCDATA|a)* stays the same without one.
    if (!mixedShape(sgml))
      result.loosened.push_back("text and elements in an order that XML cannot say");
    std::vector<StringC> all;
    names(sgml, all);
    addNames(all, inclusions);
    result.model = ModelNode(all.empty() ? ModelNode::seq : ModelNode::choice,
                             all.empty() ? ModelNode::once : ModelNode::rep);
    // #PCDATA has to be the first member, since XML requires it there and text() prints it itself
    // and starts at index 1.
    result.model.members.push_back(ModelNode(ModelNode::pcdata));
    for (const StringC &name : all)
      result.model.members.push_back(leaf(name));
    result.mixed = true;
    return result;
  }
  // flatten comes first so that expandAll counts and compares real tokens and not leftover groups.
  ModelNode model = expandAll(flatten(sgml), result.loosened);
  if (!inclusions.empty())
    model = applyInclusions(model, inclusions, result.loosened);
  // flatten reduces (a) to a bare element, which would print without the parentheses XML demands,
  // so it is put back in a group.
  if (model.kind == ModelNode::element) {
    ModelNode group(ModelNode::seq);
    group.members.push_back(model);
    model = group;
  }
  // Mixed content never gets here, as it accepts empty content anyway. A model already nullable
  // needs no change and no reason.
  if (acceptsEmpty && !nullable(model)) {
    model.occurrence = withOpt(model.occurrence);
    result.loosened.push_back("a #CONREF attribute, so empty content too");
  }
  // Comes last because the earlier steps can themselves bring in ambiguity. The repeated choice
  // accepts all that the model did, and more.
  if (!deterministic(model)) {
    std::vector<StringC> all;
    names(model, all);
    model = repeatedChoice(all);
    result.loosened.push_back("not deterministic as XML requires");
  }
  result.model = model;
  return result;
}

StringC ContentModel::text(const ModelNode &model, bool mixed)
{
  StringC text;
  // Needs the shape convert builds, #PCDATA and then plain elements. With #PCDATA alone the
  // general printer gives (#PCDATA).
  if (mixed && model.members.size() > 1) {
    appendAscii(text, "(#PCDATA");
    for (size_t i = 1; i < model.members.size(); i++) {
      text += Char('|');
      text += model.members[i].name;
    }
    appendAscii(text, ")*");
    return text;
  }
  appendNode(text, model, false);
  return text;
}

StringC ContentModel::sgmlText(const ModelNode &model)
{
  StringC text;
  // Keeps & connectors, so it can print a model that has not been converted.
  appendNode(text, model, true);
  return text;
}

#ifdef SP_NAMESPACE
}
#endif
