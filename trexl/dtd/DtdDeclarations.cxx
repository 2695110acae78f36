/*
 * Keeps declarations in writing order, with an index for lookup. begin() adds an entry and end()
 * fills it from the one shared stream, so the two calls pair up and never nest.
 */
#include "dtd/DtdDeclarations.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

const char *DtdDeclarations::keyword(Kind kind)
{
  // In the order of Kind, which indexes it.
  static const char *const keywords[] = { "NOTATION", "ENTITY", "ELEMENT", "ATTLIST" };
  return keywords[kind];
}

TextSink &DtdDeclarations::begin(Kind kind, const StringC &name)
{
  Declaration declaration;
  declaration.kind = kind;
  declaration.name = name;
  all_.push_back(declaration);
  return sink_;
}

void DtdDeclarations::end()
{
  stream_.extractString(all_.back().text);
  // A name declared twice keeps its first declaration, as XML does.
  index_.insert(std::make_pair(key(all_.back().kind, all_.back().name), all_.size() - 1));
}

void DtdDeclarations::add(const Declaration &declaration)
{
  all_.push_back(declaration);
  index_.insert(std::make_pair(key(declaration.kind, declaration.name), all_.size() - 1));
}

// The pointer lasts only until the list next changes, as the vector may move.
const DtdDeclarations::Declaration *DtdDeclarations::find(Kind kind, const StringC &name) const
{
  auto found = index_.find(key(kind, name));
  return found == index_.end() ? 0 : &all_[found->second];
}

void DtdDeclarations::writeTo(OutputCharStream &os) const
{
  for (const Declaration &declaration : all_)
    os << declaration.text;
}

#ifdef SP_NAMESPACE
}
#endif
