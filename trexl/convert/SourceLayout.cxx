#include "convert/SourceLayout.h"

#include "text/XmlChars.h"

#include "OutputCharStream.h"


#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

// RE and RS of the reference concrete syntax.
static const Char recordEnd = 13;
static const Char recordStart = 10;

void SourceLayout::hold(const char *close)
{
  if (waitingBreaks_)
    writeWaitingBreaks();
  held_ = close;
  // Data that follows must see the close written first.
  content_.stopQuickGather();
}

void SourceLayout::writeHeld()
{
  OutputCharStream &os = content_.os();
  os << held_;
  held_ = 0;
}

void SourceLayout::writeWaitingBreaks()
{
  for (; waitingBreaks_ > 0; waitingBreaks_--)
    content_.writeRecordEnd();
}

void SourceLayout::separator(const Char *s, size_t n)
{
  run_.resize(0);
  for (size_t i = 0; i < n; i++) {
    if (s[i] == recordStart)
      continue;
    if (s[i] != recordEnd) {
      // A separator character of the SGML declaration's own is a blank.
      run_ += isXmlS(s[i]) ? s[i] : Char(' ');
      continue;
    }
    if (run_.size() > 0)
      content_.writeText(run_);
    run_.resize(0);
    content_.writeRecordEnd();
  }
  if (run_.size() > 0)
    content_.writeText(run_);
}

void SourceLayout::holdPrologText()
{
  // A prolog of several DTDs holds once, from the first one's end.
  if (holdingProlog_)
    return;
  content_.pushOutput(new StrOutputCharStream);
  holdingProlog_ = true;
}

void SourceLayout::takePrologText()
{
  if (!holdingProlog_)
    return;
  holdingProlog_ = false;
  StrOutputCharStream *held = static_cast<StrOutputCharStream *>(content_.popOutput());
  held->extractString(prologText_);
  delete held;
}

void SourceLayout::writePrologText()
{
  if (prologText_.size() > 0)
    content_.outputCaptured(prologText_);
  prologText_.resize(0);
}

void SourceLayout::ignoredRecordEnd()
{
  if (held_)
    content_.writeRecordEnd();
  else
    waitingBreaks_++;
}

#ifdef SP_NAMESPACE
}
#endif
