// One spelling for every name of an encoding that -I, -b and SP_ENCODING
// take: letter case, hyphens, underscores and blanks aside, the library's
// names (IS8859-15), the Latin-N names (latin-1) and iconv's short forms
// (ISO885915, CP1252) all come to the name the IANA registry gives, which
// an XML declaration must use (ISO-8859-15, windows-1252). A name the
// table does not know is left as it is, for the library and iconv.
#ifndef EncodingNames_INCLUDED
#define EncodingNames_INCLUDED 1

#include <string>

namespace trexl {

// The registry's name for `name`, or `name` itself.
std::string canonicalEncodingName(const std::string &name);

// Whether `name` is "XML": detection by XML's rules, which only the input
// has (an XML declaration, a byte order mark).
bool isXmlDetection(const std::string &name);

} // namespace trexl

#endif /* not EncodingNames_INCLUDED */
