/*
 * Turns names as the parser holds them into the spelling the output uses, and stops the run on one
 * that XML cannot take. Syntax setup fills the inverse folding tables and decides whether names
 * need checking; notation declarations then add their own spellings, so both must come before the
 * names that depend on them. Lookups return references to stored spellings, to the caller's own
 * string or to a scratch buffer, so a result may not outlive the next call.
 */
#include "text/NameSpeller.h"

#include "core/Fatal.h"
#include "text/TextMessages.h"
#include "text/XmlChars.h"

#include "Attribute.h"
#include "ElementType.h"
#include "Event.h"
#include "Markup.h"
#include "Notation.h"
#include "ISetIter.h"
#include "MessageArg.h"
#include "Syntax.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

// Clearing lower_ when both flags are given lets later code test lower_ alone. With mgr_ null, no
// name is checked until setSyntax has run.
NameSpeller::NameSpeller(Boolean lower, Boolean preserveCase)
: lower_(lower && !preserveCase), preserveCase_(preserveCase), namecaseGeneral_(0),
  namecaseEntity_(0), mgr_(0)
{
}

// Whether every character of `set` passes `test`; a set is at most the
// code space, tested once per document.
template<class Test>
static bool allChars(const ISet<Char> &set, Test test)
{
  ISetIter<Char> iter(set);
  Char min, max;
  while (iter.next(min, max))
    for (Char c = min;; c++) {
      // Both ends of a range belong to it, so the end is compared after the test: a loop on c <=
      // max would never finish if max were the largest Char.
      if (!test(c))
        return false;
      if (c == max)
        break;
    }
  return true;
}

void NameSpeller::setSyntax(const Syntax &syntax, Messenger &mgr)
{
  auto xmlNameChar = [](Char c) { return isXmlNameChar(c); };
  bool xmlNames = allChars(*syntax.charSet(Syntax::nameStart),
                           [](Char c) { return isXmlNameStartChar(c); })
                  && allChars(*syntax.charSet(Syntax::nmchar), xmlNameChar)
                  && allChars(*syntax.charSet(Syntax::digit), xmlNameChar);
  // A null messenger doubles as the sign that the per-name check can be skipped.
  mgr_ = xmlNames ? 0 : &mgr;
  if (syntax.namecaseGeneral()) {
    namecaseGeneral_ = 1;
    syntax.generalSubstTable()->inverseTable(lowerGeneral_);
  }
  if (syntax.namecaseEntity()) {
    namecaseEntity_ = 1;
    syntax.entitySubstTable()->inverseTable(lowerEntity_);
  }
}

// The first name of a notation declaration's markup is the notation's,
// as written.
void NameSpeller::notationDeclared(const NotationDeclEvent &event)
{
  // The markup comes for the prolog's comments too: the flags decide.
  if (!wantsNotationMarkup(lower_, preserveCase_))
    return;
  const StringC &folded = event.notation().name();
  // The first spelling learnt for a notation stays.
  if (notations_.lookup(folded))
    return;
  for (MarkupIter iter(event.markup()); iter.valid(); iter.advance())
    if (iter.type() == Markup::name) {
      StringC declared(iter.charsPointer(), iter.charsLength());
      // Stored only if it folds to the notation's name; otherwise notationName falls back to the
      // parser's form.
      if (sameFolded(declared, folded))
        notations_.insert(new Spelling(folded, declared));
      return;
    }
}

void NameSpeller::checkXmlName(const StringC &name) const
{
  // An empty name fails too.
  bool ok = name.size() > 0 && isXmlNameStartChar(name[0]);
  for (size_t i = 1; ok && i < name.size(); i++)
    ok = isXmlNameChar(name[i]);
  if (ok)
    return;
  mgr_->message(TextMessages::notXmlName, StringMessageArg(name));
  throw trexl::FatalError();
}

const StringC &NameSpeller::respelled(const StringC &name, const SubstTable &table)
{
  buf_ = name;
  for (size_t i = 0; i < buf_.size(); i++)
    buf_[i] = table[buf_[i]];
  return buf_;
}

const StringC &NameSpeller::elementName(const ElementType *type, const StringC &name)
{
  // Without an original spelling this falls through to generalName, which changes nothing here
  // because lower_ is off under preserve-case.
  if (preserveCase_ && type && type->origName().size() > 0)
    return checked(type->origName());
  return checked(generalName(name));
}

const StringC &NameSpeller::elementName(const ElementType &type)
{
  return elementName(&type, type.name());
}

const StringC &NameSpeller::attributeName(const AttributeDefinition &def, const StringC &name)
{
  if (preserveCase_ && def.origName().size() > 0)
    return checked(def.origName());
  return checked(generalName(name));
}

const StringC &NameSpeller::attributeName(const AttributeDefinition &def)
{
  return attributeName(def, def.name());
}

const StringC &NameSpeller::notationName(const StringC &name) const
{
  const Spelling *spelling = notations_.lookup(name);
  return checked(spelling ? spelling->declared : name);
}

const StringC &NameSpeller::entityName(const StringC &name)
{
  if (!lower_ || !namecaseEntity_ || !changes(name, lowerEntity_))
    return checked(name);
  return checked(respelled(name, lowerEntity_));
}

// One token of a value of `def`.
const StringC &NameSpeller::token(const AttributeDefinition &def, const StringC &token)
{
  // Entity names come first because their folding is set apart from that of general names.
  if (def.isEntity())
    return entityName(token);
  if (preserveCase_)
    // The library keeps no original spelling of NOTATION groups.
    if (const Vector<StringC> *spellings = def.getOrigTokens())
      for (size_t t = 0; t < spellings->size(); t++)
        if (sameFolded((*spellings)[t], token))
          return (*spellings)[t];
  // Looked up before lower-casing, so that a notation declared as GIF87a does not come out as
  // gif87a.
  if (def.isNotation() || def.getTokens())
    if (const Spelling *spelling = notations_.lookup(token))
      return spelling->declared;
  return generalName(token);
}

const StringC &NameSpeller::tokenValue(const AttributeDefinition &def, const StringC &value)
{
  // Without either flag every name is written as the parser holds it.
  if (!lower_ && !preserveCase_)
    return value;
  size_t space = 0;
  while (space < value.size() && value[space] != ' ')
    space++;
  // A single token, or an empty value, needs no joining and skips tokens_.
  if (space == value.size())
    return token(def, value);
  tokens_.resize(0);
  // The <= keeps empty tokens, and so the spacing: "a " gives "a" at 0, then an empty token at 2,
  // and comes out as "a " again.
  for (size_t start = 0; start <= value.size(); start = space + 1) {
    space = start;
    while (space < value.size() && value[space] != ' ')
      space++;
    if (start > 0)
      tokens_ += Char(' ');
    // The result is gathered in tokens_ because token() may overwrite buf_ each time. It may also
    // return the temporary itself, which lives until the append is done.
    tokens_ += token(def, StringC(value.data() + start, space - start));
  }
  return tokens_;
}

// Undoes the folding on both sides, so GIF87a matches GIF87A where a folds to A; where general
// names are not folded, only identical strings match.
Boolean NameSpeller::sameFolded(const StringC &a, const StringC &b) const
{
  if (a.size() != b.size())
    return 0;
  for (size_t i = 0; i < a.size(); i++)
    if (lowerGeneral_[a[i]] != lowerGeneral_[b[i]])
      return 0;
  return 1;
}

#ifdef SP_NAMESPACE
}
#endif
