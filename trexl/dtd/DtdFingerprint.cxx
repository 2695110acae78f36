/*
 * Reduces a DTD to one 64-bit number by hashing each declaration on its own and summing the
 * hashes. The add functions feed one declaration's parts to a hash in a fixed order, with lengths,
 * counts or flags where parts could run together; Sum then makes the order of the declarations
 * themselves irrelevant. Whatever is fed, and in which order, decides the value, so any change
 * here makes the fingerprints already stored in files differ.
 */
#include "dtd/DtdFingerprint.h"

#include "core/Fnv.h"
#include "dtd/DtdText.h"

#include "Attribute.h"
#include "Dtd.h"
#include "ElementType.h"
#include "Entity.h"
#include "Notation.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

namespace {

void addString(trexl::Fnv1a &fnv, const StringC &s)
{
  // The length keeps neighbours apart: "ab" then "c" would otherwise hash like "a" then "bc".
  fnv.addNumber(s.size());
  fnv.addUnits(s.data(), s.size());
}

void addOptional(trexl::Fnv1a &fnv, const StringC *s)
{
  // A null pointer adds 0, an empty string 1 and then its length 0, so a missing identifier
  // differs from an empty one.
  fnv.addNumber(s != 0);
  if (s)
    addString(fnv, *s);
}

// The type must have a definition; of() checks that before it calls.
void addElementType(trexl::Fnv1a &fnv, const ElementType &type)
{
  addString(fnv, type.name());
  const ElementDefinition *def = type.definition();
  fnv.addNumber(def->declaredContent());
  if (def->declaredContent() == ElementDefinition::modelGroup)
    forEachToken(*def->compiledModelGroup()->modelGroup(), [&](const ContentToken &token,
                                                               size_t depth) {
      // Depth tells how the groups nest: in (a,(b,c)) the token b is at depth 3, in (a,b,c) at 2.
      // Without it some differently nested models would hash alike.
      fnv.addNumber(depth);
      fnv.addNumber(token.occurrenceIndicator());
      if (const ModelGroup *group = token.asModelGroup())
        fnv.addNumber(group->connector());
      else if (const LeafContentToken *leaf = token.asLeafContentToken())
        addOptional(fnv, leaf->elementType() ? &leaf->elementType()->name() : 0);
    });
  // The counts mark where the inclusions end and the exclusions begin, so moving a name from one
  // to the other changes the hash.
  fnv.addNumber(def->nInclusions());
  for (size_t i = 0; i < def->nInclusions(); i++)
    addString(fnv, def->inclusion(i)->name());
  fnv.addNumber(def->nExclusions());
  for (size_t i = 0; i < def->nExclusions(); i++)
    addString(fnv, def->exclusion(i)->name());
}

void addAttlist(trexl::Fnv1a &fnv, const StringC &owner, const AttributeDefinitionList &defs)
{
  // The owner is part of the hash because the hashes are summed: without it, two elements that
  // swapped their attribute lists would leave the sum unchanged.
  addString(fnv, owner);
  for (size_t i = 0; i < defs.size(); i++) {
    AttributeDefinitionDesc desc;
    defs.def(i)->getDesc(desc);
    addString(fnv, defs.def(i)->name());
    fnv.addNumber(desc.declaredValue);
    fnv.addNumber(desc.defaultValueType);
    for (size_t v = 0; v < desc.allowedValues.size(); v++)
      addString(fnv, desc.allowedValues[v]);
    const Text *text;
    const StringC *string;
    // With no default value nothing is added here; the default's type, hashed above, already tells
    // that case.
    if (!desc.defaultValue.isNull()) {
      if (desc.defaultValue->info(text, string) == AttributeValue::cdata)
        addString(fnv, text->string());
      else if (string)
        addString(fnv, *string);
    }
  }
}

void addEntity(trexl::Fnv1a &fnv, const Entity &entity)
{
  addString(fnv, entity.name());
  fnv.addNumber(entity.declType());
  fnv.addNumber(entity.dataType());
  if (const InternalEntity *internal = entity.asInternalEntity())
    addString(fnv, internal->string());
  else {
    addOptional(fnv, entity.publicIdPointer());
    addOptional(fnv, entity.systemIdPointer());
    // The identifier after resolution counts beside the declared one, so an unchanged declaration
    // that now leads to another file changes the fingerprint.
    addOptional(fnv, entity.effectiveSystemIdPointer());
    if (const ExternalDataEntity *data = entity.asExternalDataEntity())
      addString(fnv, data->notation()->name());
  }
}

// Each declaration hashed by itself and the hashes summed: the same
// declarations in another order (another table's) give the same.
class Sum {
public:
  template <class Add> void add(Add hash)
  {
    trexl::Fnv1a fnv;
    hash(fnv);
    // Unsigned addition wraps and stays independent of order. Two equal hashes add up, where an
    // exclusive or would cancel them.
    sum_ += fnv.value();
  }
  uint64_t value() const { return sum_; }
private:
  uint64_t sum_ = 0;
};

} // namespace

uint64_t DtdFingerprint::of(const Dtd &dtd, DtdConverter::Selection selection,
                            const std::string &shape)
{
  Sum sum;
  // The shape is one more summand, so the same DTD converted with other flags gets another
  // fingerprint.
  sum.add([&](trexl::Fnv1a &fnv) { fnv.addBytes(shape.data(), shape.size()); });
  Dtd::ConstElementTypeIter types(dtd.elementTypeIter());
  for (const ElementType *type = types.next(); type; type = types.next()) {
    // An element type may be known by name only, from a model or an attribute list; it has no
    // content to hash, but its attributes still count below.
    if (type->definition() && !type->definition()->undefined())
      sum.add([&](trexl::Fnv1a &fnv) { addElementType(fnv, *type); });
    if (const AttributeDefinitionList *defs = type->attributeDefTemp())
      sum.add([&](trexl::Fnv1a &fnv) { addAttlist(fnv, type->name(), *defs); });
  }
  Dtd::ConstEntityIter parameters(dtd.parameterEntityIter());
  for (ConstPtr<Entity> entity = parameters.next(); !entity.isNull(); entity = parameters.next())
    sum.add([&](trexl::Fnv1a &fnv) { addEntity(fnv, *entity); });
  Dtd::ConstEntityIter general(dtd.generalEntityIter());
  for (ConstPtr<Entity> entity = general.next(); !entity.isNull(); entity = general.next())
    if (DtdConverter::selects(selection, entity->defLocation()))
      sum.add([&](trexl::Fnv1a &fnv) { addEntity(fnv, *entity); });
  Dtd::ConstNotationIter notations(dtd.notationIter());
  for (ConstPtr<Notation> notation = notations.next(); !notation.isNull();
       notation = notations.next())
    if (DtdConverter::selects(selection, notation->defLocation()))
      sum.add([&](trexl::Fnv1a &fnv) {
        addString(fnv, notation->name());
        addOptional(fnv, notation->publicIdPointer());
        addOptional(fnv, notation->systemIdPointer());
        if (const AttributeDefinitionList *defs = notation->attributeDefTemp())
          addAttlist(fnv, notation->name(), *defs);
      });
  // The default entity is added whatever `selection` says, unlike the general entities above.
  if (const Entity *entity = dtd.defaultEntityTemp())
    sum.add([&](trexl::Fnv1a &fnv) { addEntity(fnv, *entity); });
  return sum.value();
}

#ifdef SP_NAMESPACE
}
#endif
