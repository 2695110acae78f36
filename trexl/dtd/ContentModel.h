// Content models: an SGML model group as a tree, converted to one that XML
// can declare, exactly where XML can say it and as a sound superset where
// it cannot (and always deterministic, as XML requires).
//
// Inclusions follow SGML's rule literally: an included element that the
// model can take at a point belongs to the model there, and any other may
// come before the model's first element and after each one. A type's own
// exclusions leave its model. What XML cannot say (some & groups, text
// and elements in a fixed order, a model too large to write out) becomes
// any number of the model's elements in any order, with the reason.
//
// Pure: owns nothing beyond the trees it is given and returns. Used by the
// DTD converter, and by the unit tests as a table.
#ifndef ContentModel_INCLUDED
#define ContentModel_INCLUDED 1

#include "config.h"
#include "StringC.h"
#include "dtd/ModelNode.h"

#include <vector>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

class ContentModel {
public:
  // The most positions (element tokens) a converted model may have: past
  // them, the model is loosened (an & group's orderings, inclusions after
  // every token), so that time and memory stay bounded.
  enum { maxPositions = 4096 };

  // The result of a conversion: the XML model, whether it is mixed
  // content, and what XML could not say (empty: exact), in the names of
  // the table given.
  struct Result {
    ModelNode model;
    bool mixed = false;
    std::vector<StringC> loosened;
  };
  // Converts `sgml`, with `inclusions` the names that inclusions bring
  // into the element (those in force wherever it stands), `exclusions` its
  // own, and `acceptsEmpty` for an element that may also be empty (its
  // #CONREF attribute specified; exact: the type's content is the model or
  // nothing). Names are numbers in all of them, as in ModelNode; `names`
  // spells them for the reasons.
  static Result convert(const ModelNode &sgml, const std::vector<unsigned> &inclusions,
                        const std::vector<unsigned> &exclusions, bool acceptsEmpty,
                        const std::vector<StringC> &names);
  // Whether `model` is deterministic by XML 1.0's rule: no two positions
  // of one name in a first set or in the follow set of a position.
  static bool deterministic(const ModelNode &model);
  // The model in XML's syntax, as an element declaration writes it, with `names`.
  static StringC text(const ModelNode &model, bool mixed, const std::vector<StringC> &names);
  // The model in SGML's syntax.
  static StringC sgmlText(const ModelNode &model, const std::vector<StringC> &names);

  static bool nullable(const ModelNode &node);
  // Every element name in `node`, each once, in order of appearance.
  static void names(const ModelNode &node, std::vector<unsigned> &into);
  // How many element and #PCDATA tokens `node` holds.
  static size_t tokens(const ModelNode &node);
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not ContentModel_INCLUDED */
