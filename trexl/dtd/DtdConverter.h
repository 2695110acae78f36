// The SGML DTD converted to XML declarations: element types with content
// models that XML can declare (ContentModel.h), attribute lists, and the
// internal general entities XML can hold.
//
// Owns what it learns of the DTD it is prepared for (the document's, or
// its external subset parsed by itself): the element types in the order
// of their declarations and the set of names that inclusions may bring
// into each. Writes to the sink it is given, names through the name
// speller. Called by the declaration writer.
#ifndef DtdConverter_INCLUDED
#define DtdConverter_INCLUDED 1

#include "config.h"
#include "Boolean.h"
#include "dtd/AttlistConverter.h"
#include "dtd/ContentModel.h"
#include "dtd/DtdDeclarations.h"
#include "dtd/InclusionSets.h"
#include "Location.h"
#include "Message.h"
#include "StringC.h"
#include "text/TextSink.h"

#include <memory>
#include <vector>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

class AttributeDefinition;
class AttributeDefinitionList;
class ContentToken;
class Dtd;
class ElementType;
class NameSpeller;
class SdataCharTable;

class DtdConverter {
public:
  // Which declarations a pass writes: all, those of the document's own
  // internal subset, or those of the external subset (the DTD's files).
  enum Selection { allDeclarations, internalSubset, externalSubset };

  DtdConverter(const SdataCharTable *sdataChars, OmittedChars &omitted, NameSpeller &names,
               Messenger &mgr);
  // Takes `dtd` for what follows, until the next prepare(): its element
  // types and their names are learnt once asked for, the inclusion sets
  // once a model is converted.
  void prepare(const Dtd &dtd);
  // The defined element types, in the order of their declarations.
  const std::vector<const ElementType *> &elementTypes();
  // Whether a declaration at `loc` belongs to `selection`.
  static bool selects(Selection selection, const Location &loc);
  // Where a declaration at `loc` comes in the DTD's text (entities read in
  // where they are referenced): declarations sort in their order by it.
  static std::vector<Index> textOrder(const Location &loc);

  // An element type's declaration; a loosened one follows a comment with
  // the SGML declaration and why.
  void writeElement(TextSink &out, const ElementType &type);
  // An attribute list: every attribute #IMPLIED, or with the defaults
  // that XML can say (`validating`, for a DTD to validate against).
  void writeAttlist(TextSink &out, const ElementType &type,
                    const AttributeDefinitionList &defs, bool validating);
  // The internal general entities that XML can declare, each a
  // declaration of `out`: characters of SDATA entities, CDATA text, and
  // text without markup.
  void writeInternalEntities(DtdDeclarations &out, const Dtd &dtd, Selection selection);


private:
  // Deeper than a model is converted: past it, a model is any number of
  // its elements in any order (and the conversion's recursion bounded).
  enum { maxModelDepth = 256 };
  ModelNode fromToken(const ContentToken &token);
  void learnTypes();
  void computeInclusions(size_t n);
  ContentModel::Result convertModel(const ElementType &type);
  ContentModel::Result tooDeep(const ContentToken &model, size_t depth,
                               const std::vector<unsigned> &inclusions);
  const StringC &typeName(const ElementType &type);

  const SdataCharTable *sdataChars_;
  OmittedChars &omitted_;
  NameSpeller &names_;
  const Dtd *dtd_;
  bool learnt_;
  std::vector<const ElementType *> types_;
  // By element type index: the names as XML writes them, and the
  // inclusions in force in each.
  std::vector<StringC> xmlNames_;
  std::unique_ptr<trexl::InclusionSets> inclusions_;
  AttlistConverter attlists_;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not DtdConverter_INCLUDED */
