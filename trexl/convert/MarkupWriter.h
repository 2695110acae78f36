// The markup of the document instance: start and end tags with their
// attributes, processing instructions and comments.
//
// Owns the bytes of the tags it has written (TagBytes); writes through the
// content writer (whose
// CDATA state an element with CDATA content switches), names through the
// name case, and SDATA references in attribute values through the
// internal entities. Called by the handler, one operation per event, after
// the event's place is settled.
#ifndef MarkupWriter_INCLUDED
#define MarkupWriter_INCLUDED 1

#include "config.h"
#include "Attribute.h"
#include "Event.h"
#include "Message.h"
#include "convert/TagBytes.h"
#include "core/XmlOutputOptions.h"

#include <set>
#include <string>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

class ContentWriter;
class InternalEntities;
class NameSpeller;

class MarkupWriter {
public:
  MarkupWriter(const XmlOutputOptions &options, ContentWriter &content, NameSpeller &names,
               InternalEntities &internal, Messenger &mgr);
  void startElement(const StartElementEvent &event);
  void endElement(const EndElementEvent &event);
  // A processing instruction, or the warning that XML cannot hold it.
  void pi(const PiEvent &event);
  // The comments of a comment declaration, as XML comments.
  void commentDecl(const CommentDeclEvent &event);
  // The parameter entity `entity`, referenced at `loc` in the instance,
  // gives a marked section's keyword: the section is one variant of the
  // document, said once per entity.
  void variantKeyword(const Entity &entity, const Location &loc);

private:
  void outputAttribute(const ElementType *type, const AttributeList &attributes, size_t i);
  void settleDefault(const ElementType *type, const AttributeList &attributes, size_t i,
                     TagBytes::Defaulted &slot);
  static bool suppliedByDtd(const AttributeList &attributes, size_t i);

  const XmlOutputOptions &options_;
  ContentWriter &content_;
  NameSpeller &names_;
  InternalEntities &internal_;
  Messenger &mgr_;
  TagBytes tags_;
  // The parameter entities said to choose a variant (at most those the
  // DTD declares).
  std::set<const Entity *> variants_;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not MarkupWriter_INCLUDED */
