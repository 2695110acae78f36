// The source's layout under -x layout: the white space that SGML does not
// count as data (between elements, around the prolog's declarations) is
// written where it stood, and the record ends that SGML's record-boundary
// rules ignore go inside a tag, before its ">", where XML does not read
// them as data either.
//
// Owns the close of the last tag written (">" or "/>"), held back until
// the next event, and the ignored record ends waiting for a tag to take
// them. Writes through the content writer. Called by the markup writer
// for each tag's close, and by the handler before every event that writes
// (settle) and for the parser's separators and ignored record ends.
#ifndef SourceLayout_INCLUDED
#define SourceLayout_INCLUDED 1

#include "config.h"
#include "StringC.h"
#include "text/ContentWriter.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

class ContentWriter;

class SourceLayout {
public:
  SourceLayout(bool on, ContentWriter &content) : on_(on), content_(content) { }
  bool on() const { return on_; }

  // Ends the tag being written with `close` (">" or "/>"): at once, or,
  // under the flag, after the ignored record ends waiting for a tag and
  // held back for those that follow it.
  template <size_t N> void closeTag(const char (&close)[N])
  {
    if (on_)
      hold(close);
    else
      content_.writeAscii(close);
  }
  // Before an event that writes: the held close goes out. Other than a
  // tag's, the event also leaves the waiting record ends where they were:
  // out of the XML, as SGML reads them.
  void settle(bool tag)
  {
    if (!on_)
      return;
    if (held_)
      writeHeld();
    if (!tag)
      waitingBreaks_ = 0;
  }
  // White space that SGML does not count as data (`s`, `n` characters),
  // or that stands outside the document element: record ends become line
  // breaks, record starts are dropped.
  void separator(const Char *s, size_t n);
  // A record end that SGML's record-boundary rules ignore.
  void ignoredRecordEnd();

  // The prolog's text after its DTD (white space, comments) is held from
  // the DTD's end, taken off the output at the prolog's end and written
  // once the DOCTYPE is. A parse cut short before leaves the hold to the
  // content writer's unwinding.
  void holdPrologText();
  void takePrologText();
  void writePrologText();

private:
  void hold(const char *close);
  void writeHeld();
  void writeWaitingBreaks();

  bool on_;
  ContentWriter &content_;
  // The held close, or null.
  const char *held_ = 0;
  unsigned waitingBreaks_ = 0;
  bool holdingProlog_ = false;
  StringC prologText_;
  StringC run_;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not SourceLayout_INCLUDED */
