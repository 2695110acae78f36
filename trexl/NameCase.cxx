/*
 * Chooses how element and attribute names are spelled in the output: the original spelling when it
 * is to be preserved and is known, otherwise what generalName makes of the name passed in.
 * Lowering and comparison share one table, which setSyntax fills only when the syntax folds the
 * case of general names.
 */
#include "NameCase.h"

#include "Attribute.h"
#include "ElementType.h"
#include "Syntax.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

NameCase::NameCase(Boolean lower, Boolean preserveCase)
: lower_(lower), preserveCase_(preserveCase), namecaseGeneral_(0)
{
}

void NameCase::setSyntax(const Syntax &syntax)
{
  if (syntax.namecaseGeneral()) {
    namecaseGeneral_ = 1;
    syntax.generalSubstTable()->inverseTable(lowerSubst_);
  }
}

// The first i characters are copied unchanged. The result is buf itself, so it holds only until
// buf is next written.
const StringC &NameCase::lowerFrom(const StringC &name, size_t i, StringC &buf) const
{
  buf = name;
  for (; i < buf.size(); i++)
    buf[i] = lowerSubst_[buf[i]];
  return buf;
}

const StringC &NameCase::elementName(const ElementType *type, const StringC &name)
{
  if (preserveCase_ && type && type->origName().size() > 0)
    return type->origName();
  return generalName(name);
}

const StringC &NameCase::attributeName(const AttributeDefinition &def, const StringC &name)
{
  if (preserveCase_ && def.origName().size() > 0)
    return def.origName();
  return generalName(name);
}

Boolean NameCase::equalsIgnoreCase(const StringC &str1, const StringC &str2) const
{
  if (str1.size() != str2.size())
    return 0;
  for (size_t i = 0; i < str1.size(); i++)
    if (lowerSubst_[str1[i]] != lowerSubst_[str2[i]])
      return 0;
  return 1;
}

#ifdef SP_NAMESPACE
}
#endif
