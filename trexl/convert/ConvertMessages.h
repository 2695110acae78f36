// The event handler's messages: markup XML cannot hold, references, hints
// (numbers 101, 103, 104, 110, 118, 119, 133, 148, 149, 153, 154, 168 and
// 171 of the application module).
#ifndef ConvertMessages_INCLUDED
#define ConvertMessages_INCLUDED 1

#include "config.h"
#include "Message.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

// Groups the conversion's messages as static constants, so that callers name them with their
// scope, as MarkupWriter does, and need no instance. Only the argument count shows here, in the
// type; a change to it must be made in the definition, its %1 and %2, and the reporting calls
// together.
struct ConvertMessages {
  static const MessageType1 externalDataEntityReference;
  static const MessageType0 piQuestionLt;
  static const MessageType0 piNoName;
  static const MessageType1 unexpectedEntityType;
  static const MessageType1 subdocNestingTooDeep;
  static const MessageType0 dtdNotFoundHint;
  static const MessageType0 severalDocuments;
  static const MessageType1 linkFeatures;
  static const MessageType2 variantChosen;
  static const MessageType1 variantDeclared;
  static const MessageType0 dtdUnreadable;
  static const MessageType0 outsideDocumentElement;
  static const MessageType1 subdocAsPi;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not ConvertMessages_INCLUDED */
