#include "text/ContentWriter.h"
#include "text/TextMessages.h"

#include "text/EncodabilityProbe.h"
#include "text/OutputStreams.h"
#include "text/XmlChars.h"
#include "text/XmlOutputCommon.h"

#include "Message.h"
#include "MessageArg.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

ContentWriter::ContentWriter(OutputCharStream *document,
                             const OutputCodingSystem *encoding, Messenger &mgr)
: mgr_(mgr), document_(document), out_(document),
  probe_(encoding ? new EncodabilityProbe(encoding) : 0), eventLoc_(0),
  omittedCharReported_(0), useCdata_(0), inCdata_(0), nCdataEndMatched_(0)
{
  // Allocates 8192 + 16 = 8208 characters and sets the gathering pointers, which have no value
  // before this.
  growGatherBuffer(0);
  document->setEscaper(escape);
}

ContentWriter::~ContentWriter()
{
  delete document_;
  delete probe_;
}

void ContentWriter::finish(bool lineBreak)
{
  if (lineBreak)
    os().put(RE);
  out_.stream().flush();
}

void ContentWriter::setOutput(OutputCharStream *target)
{
  // Called for its flush: the gathered text belongs to the old target and must reach it before the
  // switch.
  out();
  out_.reset(target);
}

void ContentWriter::pushOutput(OutputCharStream *target)
{
  outputStack_.insert(out_.streamPointer());
  setOutput(target);
}

OutputCharStream *ContentWriter::popOutput()
{
  // os() writes the gathered text to the stream being closed, so none of it lands in the outer
  // one. The stack must not be empty.
  OutputCharStream *target = &os();
  target->flush();
  setOutput(outputStack_.get());
  return target;
}

void ContentWriter::unwind()
{
  os();
  while (!outputStack_.empty())
    delete popOutput();
}

void ContentWriter::discard()
{
  // Dropped first, or the next os() would write a redirection's text into the stream that becomes
  // current again.
  gatherEnd_ = quickLimit_ = gatherBuf_;
  while (!outputStack_.empty()) {
    delete out_.streamPointer();
    out_.reset(outputStack_.get());
  }
}

// Makes room for `n` more characters than a full gathering holds.
void ContentWriter::growGatherBuffer(size_t n)
{
  // Resizing may move the store, so the length is saved and the pointers are rebuilt from it.
  size_t used = gatherStore_.empty() ? 0 : gatherEnd_ - gatherBuf_;
  size_t size = pendingTextLimit + quickMax + n;
  if (size > gatherStore_.size())
    gatherStore_.resize(size);
  gatherBuf_ = gatherStore_.data();
  gatherEnd_ = gatherBuf_ + used;
  quickLimit_ = gatherBuf_;
}

void ContentWriter::gather(const DataEvent &event, bool quickNext)
{
  // The quick limit is 8192 - 16 = 8176. A quick append starts at 8175 characters at most and ends
  // at 8191 at most, so it never reaches the size at which text must be written and needs no test
  // for it.
  if (appendGathered(event.data(), event.dataLength(), event.location()))
    quickLimit_ = quickNext ? gatherBuf_ + pendingTextLimit - quickMax : gatherBuf_;
}

void ContentWriter::gatherChars(const StringC &chars)
{
  // Written at once where gathering them could change what the warning
  // about a character XML cannot hold says, or where data is not gathered.
  for (size_t i = 0; i < chars.size(); i++)
    if (isNonXmlChar(chars[i]) || useCdata_) {
      outputData(chars.data(), chars.size(), 0, 0);
      return;
    }
  // Needs an earlier setEventLocation(), as eventLoc_ starts out null.
  appendGathered(chars.data(), chars.size(), *eventLoc_);
}

// Appends to the gathered text, which starts at `loc` if this begins it;
// false when that filled it and it was written.
bool ContentWriter::appendGathered(const Char *s, size_t n, const Location &loc)
{
  if (gatherEnd_ == gatherBuf_)
    pendingLoc_ = loc;
  if (n > quickMax)
    growGatherBuffer(n);
  memcpy(gatherEnd_, s, n * sizeof(Char));
  gatherEnd_ += n;
  if (gatherEnd_ - gatherBuf_ < pendingTextLimit)
    return true;
  flushPendingText();
  return false;
}

void ContentWriter::flushPendingText()
{
  // Emptied first: writing it goes through os() again. Nothing is gathered
  // while it is written.
  size_t n = gatherEnd_ - gatherBuf_;
  gatherEnd_ = gatherBuf_;
  quickLimit_ = gatherBuf_;
  eventLoc_ = &pendingLoc_;
  outputData(gatherBuf_, n, 0, 0);
}

void ContentWriter::outputData(const Char *s, size_t n, Boolean inLit, Boolean inSuperLit)
{
  unsigned mask = escMarkup | escInvalid;
  if (inLit)
    mask |= escQuot | escWhite;
  else if (out_.translatesRecords())
    mask |= escLf;
  if (inSuperLit)
    mask |= escApos;
  outputEscaped(s, n, mask);
}

void ContentWriter::outputRaw(const Char *s, size_t n)
{
  // Raw text (a comment's, a PI's) holds its line breaks as a record end
  // and a record start: the start is dropped here rather than by the
  // stream, which a capture is not.
  const Char *end = s + n;
  for (const Char *p = s; p < end; p++)
    if (*p == 10) {
      outputEscaped(s, p - s, escInvalid);
      s = p + 1;
    }
  outputEscaped(s, end - s, escInvalid);
}

void ContentWriter::outputCaptured(const StringC &text)
{
  if (!out().translatesRecords()) {
    os() << text;
    return;
  }
  outputEscaped(text.data(), text.size(), escLf);
}

void ContentWriter::omitted(Char c)
{
  if (omittedCharReported_)
    return;
  omittedCharReported_ = 1;
  if (eventLoc_)
    mgr_.setNextLocation(*eventLoc_);
  mgr_.message(TextMessages::charNotAllowed, NumberMessageArg(c));
}

Boolean ContentWriter::encodable(Char c)
{
  return c < 128 || !probe_ || probe_->encodable(c);
}

void ContentWriter::outputCdata(const Char *s, size_t n)
{
  os();
  if (!inCdata_) {
    os() << "<![CDATA[";
    inCdata_ = 1;
  }
  const Char *end = s + n;
  const Char *run = s;
  for (const Char *p = s; p < end; p++) {
    Char c = *p;
    if (c == ']') {
      // Capped at 2, because in "]]]>" the last two brackets still form an end with the ">".
      if (nCdataEndMatched_ < 2)
        nCdataEndMatched_++;
      continue;
    }
    if (c == '>') {
      if (nCdataEndMatched_ == 2) {
        // For "a]]>b", "a]]" ends one section and ">b" begins the next. The count outlives the
        // call, so brackets that end one event are matched with a ">" that starts the next.
        out_.writeRun(run, p - run);
        os() << "]]><![CDATA[";
        run = p;
      }
      nCdataEndMatched_ = 0;
      continue;
    }
    nCdataEndMatched_ = 0;
    // A character reference means nothing inside a section: write it
    // between two sections.
    bool invalid = isNonXmlChar(c);
    bool needsRef = !invalid && ((c == LF && out_.translatesRecords()) || !encodable(c));
    if (!invalid && !needsRef)
      continue;
    out_.writeRun(run, p - run);
    run = p + 1;
    if (invalid)
      omitted(c);
    else {
      // inCdata_ stays set, since a new section is opened right after the reference.
      os() << "]]>";
      outputCharRef(c);
      os() << "<![CDATA[";
    }
  }
  if (end > run)
    out_.writeRun(run, end - run);
}

void ContentWriter::writeCdataEnd()
{
  os() << "]]>";
  inCdata_ = 0;
  nCdataEndMatched_ = 0;
}

#ifdef SP_NAMESPACE
}
#endif
