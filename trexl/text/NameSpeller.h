// How every name and token that reaches the output is spelled: element
// types, attributes, token values and default values, the DOCTYPE's name,
// notations and entities. Every writer asks this class; none spells a
// name itself, so that under -x lower and -x preserve-case the tags, the
// DOCTYPE and the declarations agree.
//
// Owns the table that undoes the document's folding of names and the
// notation names as their declarations spell them (the parser folds them,
// but XML DTDs such as DocBook's name GIF87a and linespecific), learnt
// from the declarations' markup, and the scratch buffer a respelled name
// is returned in (valid until the next call). Called by the writers of
// markup, of the DOCTYPE and of the DTD, and by those of entity
// references; writes nothing. A name that XML cannot take (an SGML
// declaration may allow "$" or "@" in names) ends the run: XML has no
// escaped form of a name.
#ifndef NameSpeller_INCLUDED
#define NameSpeller_INCLUDED 1

#include "config.h"
#include "Boolean.h"
#include "NamedTable.h"
#include "StringC.h"
#include "SubstTable.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

class AttributeDefinition;
class ElementType;
class Messenger;
class NotationDeclEvent;
class Syntax;

class NameSpeller {
public:
  // `lower`: -x lower; `preserveCase`: -x preserve-case, which wins.
  NameSpeller(Boolean lower, Boolean preserveCase);
  // Lower-cases names from now on (-x xhtml for an HTML document), before
  // any is spelled.
  void lowerNames() { lower_ = !preserveCase_; }
  // Learns from the document's syntax which names it folds, and whether
  // its names can be other than XML names: each one spelled is then
  // checked, and one that XML cannot take reported through `mgr` before
  // the run ends (trexl::FatalError).
  void setSyntax(const Syntax &syntax, Messenger &mgr);
  // Whether notations' own spellings are wanted under these flags: the
  // parser must then deliver the prolog's markup, and notationDeclared()
  // each declaration.
  static Boolean wantsNotationMarkup(Boolean lower, Boolean preserveCase)
  {
    return lower || preserveCase;
  }
  // Learns how a notation's declaration spells its name.
  void notationDeclared(const NotationDeclEvent &event);

  // A general name (what the document folds as NAMECASE GENERAL does):
  // lower-cased under -x lower when the document folds general names.
  const StringC &generalName(const StringC &name)
  {
    if (!lower_ || !namecaseGeneral_ || name.size() == 0 || !changes(name, lowerGeneral_))
      return name;
    return respelled(name, lowerGeneral_);
  }
  // An element type's or attribute's name: under -x preserve-case as the
  // DTD declares it (a name the parser made up for an undeclared one has
  // no such spelling), else generalName of `name`, the event's name.
  const StringC &elementName(const ElementType *type, const StringC &name);
  const StringC &elementName(const ElementType &type);
  const StringC &attributeName(const AttributeDefinition &def, const StringC &name);
  const StringC &attributeName(const AttributeDefinition &def);
  // A notation's name: as its declaration spells it under -x lower or
  // -x preserve-case, else as the parser holds it.
  const StringC &notationName(const StringC &name) const;
  // An entity's name: lower-cased under -x lower when the document folds
  // entity names (NAMECASE ENTITY YES), else as it stands.
  const StringC &entityName(const StringC &name);
  // The value of the tokenized attribute `def`, one token or several
  // separated by spaces, in an instance or as a default: entity names as
  // entityName; a token of a group as the group spells it under
  // -x preserve-case; a token that names a notation as notationName; any
  // other as generalName.
  const StringC &tokenValue(const AttributeDefinition &def, const StringC &value);

private:
  Boolean changes(const StringC &name, const SubstTable &table) const
  {
    for (size_t i = 0; i < name.size(); i++)
      if (table[name[i]] != name[i])
        return 1;
    return 0;
  }
  const StringC &respelled(const StringC &name, const SubstTable &table);
  const StringC &checked(const StringC &name) const
  {
    if (mgr_)
      checkXmlName(name);
    return name;
  }
  void checkXmlName(const StringC &name) const;
  const StringC &token(const AttributeDefinition &def, const StringC &token);
  Boolean sameFolded(const StringC &a, const StringC &b) const;

  Boolean lower_;
  Boolean preserveCase_;
  Boolean namecaseGeneral_;
  Boolean namecaseEntity_;
  // Each character with the folding undone (itself where nothing folds).
  SubstTable lowerGeneral_;
  SubstTable lowerEntity_;
  StringC buf_;
  StringC tokens_;
  // Set when names need checking.
  Messenger *mgr_;
  struct Spelling : public Named {
    Spelling(const StringC &name, const StringC &declared) : Named(name), declared(declared) { }
    StringC declared;
  };
  NamedTable<Spelling> notations_;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not NameSpeller_INCLUDED */
