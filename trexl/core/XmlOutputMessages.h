// The XML writer's message catalogue (numbers 100 and up of the application module).
#ifndef XmlOutputMessages_INCLUDED
#define XmlOutputMessages_INCLUDED 1

#include "config.h"
#include "Message.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

// Holds nothing but static constants, so callers name an entry through the struct and need no
// object. A member is declared here and defined once in XmlOutputMessages.cxx, and the two must
// agree on the type, whose digit is the number of arguments. The numbers beside the members are
// plain comments that the compiler does not check against the definitions, so a new or renumbered
// message has to be changed in both places.
struct XmlOutputMessages {
  static const MessageType1 sdataEntityReference;        // 100, never raised
  static const MessageType1 externalDataEntityReference; // 101
  static const MessageType1 subdocEntityReference;       // 102, never raised
  static const MessageType0 piQuestionLt;                // 103
  static const MessageType0 piNoName;                    // 104
  static const MessageType1 externalDataNdata;           // 105
  static const MessageType1 notationAttributes;          // 106
  static const MessageType1 cannotConvertFsiToUrl;       // 107
  static const MessageType2 cannotOpenOutputFile;        // 108
  static const MessageType1 missingSystemId;             // 109
  static const MessageType1 unexpectedEntityType;        // 110
  static const MessageType1 cannotCreateDirectory;       // 111
  static const MessageType1 tooManyOutputFiles;          // 112
  static const MessageType1 alreadyWroteOutputFile;      // 113
  static const MessageType1 removingLeadingSlashes;      // 114
  static const MessageType1 pathOutsideOutputDirectory;  // 115
  static const MessageType1 charNotAllowed;              // 116
  static const MessageType2 cannotWriteOutput;           // 117
  static const MessageType1 subdocNestingTooDeep;        // 118
  static const MessageType0 dtdNotFoundHint;             // 119
  // The sequence steps from 119 to 121 here, as it does in the definitions.
  static const MessageType1 entityEndsOthers;            // 121
  static const MessageType1 entityHoldsMore;             // 122
  static const MessageType1 entityConvertsDifferently;   // 123
  static const MessageType1 cannotReadBack;              // 124
  static const MessageType2 cannotCommitOutputFile;      // 125
  static const MessageType2 overwritesDocument;          // 126
  // The one entry with four arguments; swapping its two counts would still compile and give a
  // false report.
  static const MessageType4 expansionBound;              // 127
  static const MessageType2 overwritesSource;            // 128
  // Has two arguments, since an absolute limit needs no amount read beside it.
  static const MessageType2 valueExpansionBound;         // 129
  static const MessageType1 previousOutputLeft;          // 130
  static const MessageType1 subdocEntityDeclared;        // 131
  static const MessageType2 currentAttribute;            // 132
  static const MessageType1 linkFeatures;                // 133
  static const MessageType1 dtdFileDiffers;              // 134
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not XmlOutputMessages_INCLUDED */
