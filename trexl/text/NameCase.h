// How names are cased in the output.
//
// Owns the table that undoes the document's folding of general names, the
// notation names as their declarations spell them (the parser folds them,
// but XML DTDs such as DocBook's name GIF87a and linespecific), and the
// scratch buffer a folded name is returned in. Called by the writers of
// markup, of the DOCTYPE and of the DTD; reads the DTD's text only to learn
// the notations' spelling, and writes nothing.
#ifndef NameCase_INCLUDED
#define NameCase_INCLUDED 1

#include "config.h"
#include "Boolean.h"
#include "NamedTable.h"
#include "StringC.h"
#include "SubstTable.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

class AttributeDefinition;
class Dtd;
class ElementType;
class Syntax;

class NameCase {
public:
  // `lower`: -x lower; `preserveCase`: -x preserve-case, which wins.
  NameCase(Boolean lower, Boolean preserveCase);
  // Learns from the document's syntax whether it folds general names.
  void setSyntax(const Syntax &syntax);

  // `name`, or its lower-case copy in `buf` when -x lower applies and the
  // document folds general names; copied only when folding changes it.
  const StringC &generalName(const StringC &name, StringC &buf) const
  {
    if (!lower_ || !namecaseGeneral_ || name.size() == 0)
      return name;
    size_t i = 0;
    for (; i < name.size(); i++)
      if (lowerSubst_[name[i]] != name[i])
        break;
    if (i == name.size())
      return name;
    return lowerFrom(name, i, buf);
  }
  // The same into the own buffer: valid until the next folding.
  const StringC &generalName(const StringC &name) { return generalName(name, buf_); }
  // An element type's or attribute's name as written: as spelled before
  // folding under -x preserve-case (a name the parser made up for an
  // undeclared one has no such spelling), else generalName of `name`.
  const StringC &elementName(const ElementType *type, const StringC &name);
  const StringC &attributeName(const AttributeDefinition &def, const StringC &name);
  // Learns how the declarations of `dtd` spell its notations.
  void learnNotations(const Dtd &dtd);
  // A notation's name as written: as its declaration spells it under
  // -x lower or -x preserve-case, else as the parser holds it.
  const StringC &notationName(const StringC &name) const;
  // A name token (a token group's or a tokenized value's): a notation's
  // name as notationName, any other as generalName.
  const StringC &tokenName(const StringC &name);
  // Whether the two are equal once the document's folding is undone.
  Boolean equalsIgnoreCase(const StringC &str1, const StringC &str2) const;
  // `c` with the folding undone (itself when the document folds nothing).
  Char unfold(Char c) const { return lowerSubst_[c]; }
  Boolean lower() const { return lower_; }
  Boolean preserveCase() const { return preserveCase_; }

private:
  const StringC &lowerFrom(const StringC &name, size_t i, StringC &buf) const;
  Boolean lower_;
  Boolean preserveCase_;
  Boolean namecaseGeneral_;
  SubstTable lowerSubst_;
  StringC buf_;
  struct Spelling : public Named {
    Spelling(const StringC &name, const StringC &declared) : Named(name), declared(declared) { }
    StringC declared;
  };
  NamedTable<Spelling> notations_;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not NameCase_INCLUDED */
