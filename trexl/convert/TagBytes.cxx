/*
 * Fills the cache behind the header's inline lookups: on a miss, names are spelled, encoded
 * through an in-memory UTF-8 stream and stored under the element type's index.
 */
#include "convert/TagBytes.h"

#include "text/NameSpeller.h"
#include "text/OutputStreams.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

// The bytes that the document's UTF-8 stream would write for `a`, `name`, `b`.
static std::string utf8(const char *a, const StringC &name, const char *b)
{
  MemoryOutputByteStream bytes;
  {
    Utf8OutputCharStream chars(&bytes, false);
    chars << a << name << b;
    chars.flush();
  }
  bytes.flush();
  return bytes.bytes();
}

const TagBytes::Tags &TagBytes::make(const ElementType *type, const StringC &name)
{
  size_t i = type->index();
  // Growing may move the entries, so a reference from an earlier of() must not be kept across this
  // call.
  if (i >= byIndex_.size())
    byIndex_.resize(i + 1);
  Tags &tags = byIndex_[i];
  const StringC &written = names_.elementName(type, name);
  tags.type = type;
  tags.start = utf8("<", written, "");
  tags.end = utf8("</", written, ">");
  // A slot can pass to another type with the same index, whose attributes must not be the earlier
  // type's.
  tags.attributeList = 0;
  tags.attributes.clear();
  tags.defaults.clear();
  return tags;
}

const std::string &TagBytes::makeAttributes(Tags &tags, const AttributeList &attributes,
                                            size_t i)
{
  const AttributeDefinitionList *list = attributes.def().pointer();
  if (tags.attributeList != list) {
    tags.attributeList = list;
    tags.attributes.clear();
    tags.defaults.clear();
  }
  // Fills every gap up to i: with 2 names held and i = 4, it adds 2, 3 and 4.
  while (tags.attributes.size() <= i) {
    size_t k = tags.attributes.size();
    const AttributeDefinition &def = *list->def(k);
    tags.attributes.push_back(utf8(" ", names_.attributeName(def, attributes.name(k)), "=\""));
  }
  // Keeps both vectors the same length, as defaulted() indexes this one right after the call.
  tags.defaults.resize(tags.attributes.size());
  return tags.attributes[i];
}

#ifdef SP_NAMESPACE
}
#endif
