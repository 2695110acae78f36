// Character classes of XML text: which characters each writing context
// must escape or leave out. Shared by the handler and its UTF-8 stream.
#ifndef XmlChars_INCLUDED
#define XmlChars_INCLUDED 1

#include "config.h"
#include "types.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

// What a character needs in the contexts that the handler writes; a
// context's mask selects the classes it escapes.
enum {
  escMarkup = 01,    // & < > as entity references
  escQuot = 02,      // " as &quot;
  escApos = 04,      // ' as &apos;
  escWhite = 010,    // tab, line feed, carriage return as character references
  escPercent = 020,  // % as &#37; (starts a parameter entity in a DTD)
  escLf = 040,       // line feed as &#10; (the record stream drops it)
  escInvalid = 0100, // characters XML 1.0 cannot hold: omitted
  escBareAmp = 0200, // & as &amp; only where it starts no reference
  escAposRef = 0400, // ' as &#39; (inside an apostrophe-delimited entity value)
  recordChar = 01000, // record end or line feed: translated by a record stream
  escLiteralMarkup = 02000, // & < (what starts markup in a DTD's literal)
  escNumeric = 04000  // no class: the markup characters a mask selects as
                      // character references, not entity references
};

struct XmlAsciiClasses {
  unsigned short of[128];
  constexpr XmlAsciiClasses() : of()
  {
    for (int c = 0; c < 32; c++)
      of[c] = escInvalid;
    of[9] = escWhite;
    of[10] = escWhite | escLf | recordChar;
    of[13] = escWhite | recordChar;
    of[int('&')] = escMarkup | escBareAmp | escLiteralMarkup;
    of[int('<')] = escMarkup | escLiteralMarkup;
    of[int('>')] = escMarkup;
    of[int('"')] = escQuot;
    of[int('\'')] = escApos | escAposRef;
    of[int('%')] = escPercent;
  }
};

inline constexpr XmlAsciiClasses xmlAsciiClasses;

// Characters above ASCII that XML 1.0 excludes: surrogates, U+FFFE,
// U+FFFF and everything beyond U+10FFFF.
inline bool isNonXmlAbove127(Char c)
{
  return c >= 0xD800 && (c <= 0xDFFF || c == 0xFFFE || c == 0xFFFF || c > 0x10FFFF);
}

inline bool isNonXmlChar(Char c)
{
  return c < 128 ? (xmlAsciiClasses.of[c] & escInvalid) != 0 : isNonXmlAbove127(c);
}

inline bool isXmlS(Char c)
{
  return c == 9 || c == 10 || c == 13 || c == 32;
}

// The name characters of XML 1.0 (fifth edition): a PI target outside
// them makes the whole output ill-formed.
inline bool isXmlNameStartChar(Char c)
{
  if (c < 128)
    return c == ':' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6)
         || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D)
         || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D)
         || (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF)
         || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF)
         || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

inline bool isXmlNameChar(Char c)
{
  return isXmlNameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9')
         || c == 0xB7 || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// Whether "&" followed by `c` starts a reference in XML.
inline bool startsXmlReference(Char c)
{
  return c == '#' || isXmlNameStartChar(c);
}

// Whether `c` is written as it stands in a context that escapes `mask`.
inline bool isOrdinary(Char c, unsigned mask)
{
  return c < 128 ? !(xmlAsciiClasses.of[c] & mask) : !isNonXmlAbove127(c);
}

#ifdef SP_NAMESPACE
}
#endif

#endif /* not XmlChars_INCLUDED */
