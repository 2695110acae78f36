// Under -x layout -x comment, each marked section of the instance whose
// status is IGNORE kept as an XML comment where it stood, so that the
// variant a document switched off stays there to see: "<!--", the section
// as typed ("<![ %draft; [ ... ]]>"), "-->". A section holding "--" is
// written as "<!--&", its text with "&" as "&amp;" and each "-" that
// follows a "-" as "&#45;", and "-->": well-formed, and undone by taking
// the "<!--&" and "-->" away and the two references back, "&#45;" first.
//
// Owns the text of the section being read (bounded by the input read)
// and how deep the sections nest. Writes through the content writer.
// Called by the handler for marked sections and the characters the
// parser ignores, under both flags.
#ifndef IgnoredSections_INCLUDED
#define IgnoredSections_INCLUDED 1

#include "config.h"
#include "Event.h"
#include "Ptr.h"
#include "StringC.h"
#include "Syntax.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

class ContentWriter;

class IgnoredSections {
public:
  explicit IgnoredSections(ContentWriter &content) : content_(content) { }
  // The instance's syntax, whose delimiters the sections were typed with.
  void setSyntax(const ConstPtr<Syntax> &syntax) { syntax_ = syntax; }
  // Whether a section being kept is open.
  bool open() const { return depth_ > 0; }
  // The start of a marked section: kept when it is IGNORE'd, or within
  // one kept.
  void start(const MarkedSectionStartEvent &event);
  // The characters the parser ignored in it.
  void text(const Char *s, size_t n) { text_.append(s, n); }
  // Its end: the outermost's writes the comment.
  void end(const MarkedSectionEndEvent &event);

private:
  void appendMarkup(const Markup &markup);
  void write();

  ContentWriter &content_;
  ConstPtr<Syntax> syntax_;
  unsigned depth_ = 0;
  StringC text_;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not IgnoredSections_INCLUDED */
