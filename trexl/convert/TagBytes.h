// The UTF-8 bytes of each element type's tags, made at its first tag: the
// start tag's "<name" and the end tag's "</name>", " name=\"" for each of
// its attributes, and what an attribute the tag leaves to its default
// writes (name="value", or nothing for an implied one), so that a tag on a
// UTF-8 output is copied as bytes instead of encoded again each time.
#ifndef TagBytes_INCLUDED
#define TagBytes_INCLUDED 1

#include "config.h"
#include "Attribute.h"
#include "ElementType.h"
#include "StringC.h"

#include <string>
#include <vector>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

class NameSpeller;

class TagBytes {
public:
  struct Defaulted {
    enum State { unknown, known, unsettled };
    State state = unknown;
    std::string bytes;
  };
  struct Tags {
    const ElementType *type = 0;
    std::string start;
    std::string end;
    // The attribute list whose names `attributes` holds, by index.
    const AttributeDefinitionList *attributeList = 0;
    std::vector<std::string> attributes;
    // By index: what an attribute left to its default writes, once known.
    std::vector<Defaulted> defaults;
  };

  explicit TagBytes(NameSpeller &names) : names_(names) { }
  // The tags of `type`, named `name` in the event, as NameSpeller writes it.
  const Tags &of(const ElementType *type, const StringC &name)
  {
    size_t i = type->index();
    if (i < byIndex_.size() && byIndex_[i].type == type)
      return byIndex_[i];
    return make(type, name);
  }
  // " name=\"" for attribute `i` of `attributes`, a start tag's of
  // `type`, whose of() came first.
  const std::string &attribute(const ElementType *type, const AttributeList &attributes,
                               size_t i)
  {
    Tags &tags = byIndex_[type->index()];
    if (tags.attributeList == attributes.def().pointer() && i < tags.attributes.size())
      return tags.attributes[i];
    return makeAttributes(tags, attributes, i);
  }

  // The slot of what attribute `i` of a start tag of `type` (whose of()
  // came first) writes when left to its default: the caller settles an
  // unknown one.
  Defaulted &defaulted(const ElementType *type, const AttributeList &attributes, size_t i)
  {
    Tags &tags = byIndex_[type->index()];
    if (tags.attributeList == attributes.def().pointer() && i < tags.defaults.size())
      return tags.defaults[i];
    makeAttributes(tags, attributes, i);
    return tags.defaults[i];
  }

private:
  const Tags &make(const ElementType *type, const StringC &name);
  const std::string &makeAttributes(Tags &tags, const AttributeList &attributes, size_t i);

  NameSpeller &names_;
  std::vector<Tags> byIndex_;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not TagBytes_INCLUDED */
