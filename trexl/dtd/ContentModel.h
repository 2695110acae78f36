// Content models: an SGML model group as a tree, converted to one that XML
// can declare, exactly where XML can say it and as a sound superset where
// it cannot (and always deterministic, as XML requires).
//
// Pure: owns nothing beyond the trees it is given and returns. Used by the
// DTD converter, and by the unit tests as a table.
#ifndef ContentModel_INCLUDED
#define ContentModel_INCLUDED 1

#include "config.h"
#include "StringC.h"

#include <string>
#include <vector>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

// Element names are numbers here (the element types' indexes), which a
// table of names turns into text.
struct ModelNode {
  enum Kind { element, pcdata, seq, choice, all };
  enum Occurrence { once, opt, plus, rep };
  ModelNode(Kind k = seq, Occurrence o = once) : kind(k), occurrence(o), name(0) { }
  Kind kind;
  Occurrence occurrence;
  unsigned name;
  std::vector<ModelNode> members;
};

class ContentModel {
public:
  // The result of a conversion: the XML model, whether it is mixed
  // content, and why it is looser than the SGML one (empty: exact).
  struct Result {
    ModelNode model;
    bool mixed = false;
    std::vector<std::string> loosened;
  };
  // Converts `sgml`, with `inclusions` the names that inclusions may bring
  // into the element, and `acceptsEmpty` for an element that may also be
  // empty (#CONREF). Names are numbers in all three, as in ModelNode.
  static Result convert(const ModelNode &sgml, const std::vector<unsigned> &inclusions,
                        bool acceptsEmpty);
  // Whether `model` is deterministic by XML 1.0's rule: no two positions
  // of one name in a first set or in the follow set of a position.
  static bool deterministic(const ModelNode &model);
  // The model in XML's syntax, as an element declaration writes it, with `names`.
  static StringC text(const ModelNode &model, bool mixed, const std::vector<StringC> &names);
  // The model in SGML's syntax (for the comment before a loosened one).
  static StringC sgmlText(const ModelNode &model, const std::vector<StringC> &names);

  static bool nullable(const ModelNode &node);
  // Every element name in `node`, each once, in order of appearance.
  static void names(const ModelNode &node, std::vector<unsigned> &into);
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not ContentModel_INCLUDED */
