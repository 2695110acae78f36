/*
 * Gathers a kept marked section into text_ and writes it as one comment when the outermost section
 * ends. Start and end events add their markup and move depth_, and text() adds the characters
 * between, so calls must come in document order. Without a syntax set, delimiters and entity
 * references are left out.
 */
#include "convert/IgnoredSections.h"

#include "core/Ascii.h"
#include "text/ContentWriter.h"

#include "Entity.h"
#include "Markup.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

void IgnoredSections::start(const MarkedSectionStartEvent &event)
{
  // Within a kept section a nested start counts whatever its status, because end() lowers depth_
  // without looking at status.
  if (depth_ == 0 && event.status() != MarkedSectionEvent::ignore)
    return;
  depth_++;
  appendMarkup(event.markup());
}

void IgnoredSections::end(const MarkedSectionEndEvent &event)
{
  // The end of a section that start() passed over; going on would wrap the unsigned depth_.
  if (depth_ == 0)
    return;
  appendMarkup(event.markup());
  if (--depth_ == 0)
    write();
}

// The markup as typed: a parameter entity's reference as its name, not as
// the keyword it gave.
void IgnoredSections::appendMarkup(const Markup &markup)
{
  unsigned inEntity = 0;
  for (MarkupIter iter(markup); iter.valid(); iter.advance()) {
    switch (iter.type()) {
    case Markup::entityStart:
      // The increment comes first in the test, so it happens even without a syntax and matches the
      // decrement at entityEnd.
      if (inEntity++ == 0 && !syntax_.isNull()) {
        text_ += syntax_->delimGeneral(Syntax::dPERO);
        text_ += iter.entityOrigin()->entity()->name();
        text_ += syntax_->delimGeneral(Syntax::dREFC);
      }
      break;
    case Markup::entityEnd:
      inEntity--;
      break;
    case Markup::delimiter:
      if (inEntity == 0 && !syntax_.isNull())
        text_ += syntax_->delimGeneral(iter.delimGeneral());
      break;
    default:
      // Literal items hold a Text, not plain characters to append.
      if (inEntity == 0 && iter.type() != Markup::literal && iter.type() != Markup::sdLiteral)
        text_.append(iter.charsPointer(), iter.charsLength());
      break;
    }
  }
}

void IgnoredSections::write()
{
  bool hyphens = false;
  for (size_t i = 1; i < text_.size() && !hyphens; i++)
    hyphens = text_[i] == '-' && text_[i - 1] == '-';
  OutputCharStream &os = content_.os();
  if (!hyphens) {
    os << "<!--";
    content_.outputRaw(text_.data(), text_.size());
  }
  else {
    StringC escaped;
    // The test reads text_, not escaped, so "a---b" gives "a-&#45;&#45;b". Escaping "&" keeps a
    // typed "&#45;" distinct, as "&amp;#45;".
    for (size_t i = 0; i < text_.size(); i++) {
      Char c = text_[i];
      if (c == '&')
        appendAscii(escaped, "&amp;");
      else if (c == '-' && i > 0 && text_[i - 1] == '-')
        appendAscii(escaped, "&#45;");
      else
        escaped += c;
    }
    os << "<!--&";
    content_.outputRaw(escaped.data(), escaped.size());
  }
  content_.os() << "-->";
  text_.resize(0);
}

#ifdef SP_NAMESPACE
}
#endif
