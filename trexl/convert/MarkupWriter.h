// The markup of the document instance: start and end tags with their
// attributes, processing instructions and comments.
//
// Owns the bytes of the tags it has written (TagBytes) and, under
// -x layout, the reading of each start tag as typed (TypedTag); writes
// through the content writer (whose CDATA state an element with CDATA
// content switches), names through the name case, SDATA references in
// attribute values through the internal entities, and each tag's close
// through the source's layout. Called by the handler, one operation per
// event, after the event's place is settled.
#ifndef MarkupWriter_INCLUDED
#define MarkupWriter_INCLUDED 1

#include "config.h"
#include "Attribute.h"
#include "Event.h"
#include "Message.h"
#include "convert/TagBytes.h"
#include "convert/TypedTag.h"
#include "dtd/XhtmlVocabulary.h"
#include "core/XmlOutputOptions.h"

#include <set>
#include <string>
#include <vector>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

class ContentWriter;
class InternalEntities;
class NameSpeller;
class SourceLayout;

class MarkupWriter {
public:
  MarkupWriter(const XmlOutputOptions &options, ContentWriter &content, NameSpeller &names,
               InternalEntities &internal, SourceLayout &layout, const XhtmlVocabulary &xhtml,
               Messenger &mgr);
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
  void startXhtml(const StartElementEvent &event);
  bool writeTypedAttributes(const ElementType *type, const StartElementEvent &event);
  bool readTypedOrder(const AttributeList &attributes);
  void writeTypedAttribute(const ElementType *type, const AttributeList &attributes, size_t i,
                           const TypedTag::Specification &spec);
  // An attribute's value, between quotes `quote` written by the caller;
  // `defaulted`: one the document left to its default; `typed`: a token
  // value to write instead of the parser's (null: none).
  void writeValue(const AttributeDefinition &def, AttributeValue::Type type, const Text *text,
                  const StringC *string, Char quote, bool defaulted, const StringC *typed);
  void writeValueOutOfLine(const AttributeDefinition &def, AttributeValue::Type type,
                           const Text *text, const StringC *string, Char quote,
                           const StringC *typed);
  const StringC *typedToken(const AttributeList &attributes, size_t i,
                            const AttributeDefinition &def);
  void writeQuote(Char quote);
  Char quoteFor(const TypedTag::Specification &spec, const AttributeDefinition &def,
                AttributeValue::Type type, const Text *text, const StringC *string);
  void settleDefault(const ElementType *type, const AttributeList &attributes, size_t i,
                     TagBytes::Defaulted &slot);
  static bool suppliedByDtd(const AttributeList &attributes, size_t i);

  const XmlOutputOptions &options_;
  ContentWriter &content_;
  NameSpeller &names_;
  InternalEntities &internal_;
  SourceLayout &layout_;
  const XhtmlVocabulary &xhtml_;
  Messenger &mgr_;
  TagBytes tags_;
  TypedTag typed_;
  // The attribute typed k-th, for each k of the tag being written.
  std::vector<size_t> typedOrder_;
  // Whether the tag being written was read as typed, for -x xhtml, and
  // the last typed token made of it.
  bool typedValues_ = false;
  StringC typedToken_;
  // Whether the document element's start tag was written, under -x xhtml.
  bool rootStarted_ = false;
  // The parameter entities said to choose a variant (at most those the
  // DTD declares).
  std::set<const Entity *> variants_;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not MarkupWriter_INCLUDED */
