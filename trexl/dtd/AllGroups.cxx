#include "dtd/AllGroups.h"

#include "core/Ascii.h"
#include "dtd/ContentModel.h"

#include <string>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

namespace {

// At most this many members of an & group become the choice of their
// orderings (4! of them at most).
const size_t maxOrderedMembers = 4;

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

// The tokens of every ordering of `members`, as orderings() writes them,
// or past `limit` (where they are not to be written).
size_t orderingTokens(const std::vector<size_t> &members, size_t limit)
{
  if (members.size() == 1)
    return members[0];
  size_t total = 0;
  for (size_t i = 0; i < members.size() && total <= limit; i++) {
    std::vector<size_t> rest(members);
    rest.erase(rest.begin() + i);
    total += members[i] + orderingTokens(rest, limit);
  }
  return total;
}

// The reason for loosening an & group, quoting it where it is short
// enough to read.
StringC allGroupText(const ModelNode &node, const std::vector<StringC> &names)
{
  static const size_t quoted = 100;
  StringC group = ContentModel::sgmlText(node, names), text;
  if (group.size() <= quoted) {
    appendAscii(text, "the & group ");
    text += group;
  }
  else {
    appendAscii(text, "an & group of ");
    appendAscii(text, std::to_string(node.members.size()).c_str());
    appendAscii(text, " members");
  }
  appendAscii(text, " as any number of its elements in any order");
  return text;
}

ModelNode expandAll(ModelNode &&node, const std::vector<StringC> &names,
                    std::vector<StringC> &loosened)
{
  if (node.kind != ModelNode::all) {
    for (ModelNode &member : node.members)
      member = expandAll(std::move(member), names, loosened);
    return std::move(node);
  }
  // Said as the DTD gives it, should it be loosened.
  StringC why = allGroupText(node, names);
  for (ModelNode &member : node.members)
    member = expandAll(std::move(member), names, loosened);
  if (node.members.size() == 1) {
    node.kind = ModelNode::seq;
    return std::move(node);
  }
  bool ordered = node.members.size() <= maxOrderedMembers;
  NameSet seen;
  std::vector<size_t> sizes;
  for (const ModelNode &member : node.members) {
    std::vector<unsigned> first;
    firstNames(member, first);
    for (unsigned name : first)
      ordered = ordered && seen.insert(name);
    ordered = ordered && !ContentModel::nullable(present(member));
    sizes.push_back(ContentModel::tokens(member));
  }
  if (ordered && orderingTokens(sizes, ContentModel::maxPositions) <= ContentModel::maxPositions) {
    ModelNode result = orderings(node.members);
    result.occurrence = result.occurrence == ModelNode::opt ? withOpt(node.occurrence)
                                                            : node.occurrence;
    return result;
  }
  loosened.push_back(why);
  std::vector<unsigned> all;
  ContentModel::names(node, all);
  return repeatedChoice(all);
}

} // namespace

ModelNode AllGroups::expand(ModelNode &&node, const std::vector<StringC> &names,
                            std::vector<StringC> &loosened)
{
  return expandAll(std::move(node), names, loosened);
}

#ifdef SP_NAMESPACE
}
#endif
