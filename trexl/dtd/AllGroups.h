// SGML's & groups, which XML has not: a group whose members begin with
// names of their own becomes the choice of every ordering of them
// (deterministic then), for at most four members and within the
// positions a model may have; any other, any number of its elements in
// any order, with the reason.
//
// Pure. Used by the content models.
#ifndef AllGroups_INCLUDED
#define AllGroups_INCLUDED 1

#include "config.h"
#include "StringC.h"
#include "dtd/ModelNode.h"

#include <vector>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

class AllGroups {
public:
  // `node` with every & group in it written out; what XML could not say is
  // added to `loosened`, in the names of `names`.
  static ModelNode expand(ModelNode &&node, const std::vector<StringC> &names,
                          std::vector<StringC> &loosened);
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not AllGroups_INCLUDED */
