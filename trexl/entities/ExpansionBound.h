// The bound on entity expansion: the parser expands every reference, so a
// small document of nested references can make it deliver gigabytes (in
// content or inside one attribute value). Counted as Expat does, at each
// reference: once 8 MiB have been expanded, at most `factor` times what was
// read from storage, each storage object counted once however many names
// lead to it. The references of one attribute value have a limit of their
// own, since the parser holds all they expand to in memory before its start
// tag is delivered: in the instance, what references expand to between two
// events that write (data, start tags); in the DTD, which delivers no
// events, what one outermost reference expands to.
//
// Owns the counts of internal entity text expanded and the nesting of
// internal references; reads what the sources (not owned) have delivered.
// Called by the handler as inputs open and close, the DTD's too; writes
// nothing, and ends the run with a message when a bound is passed.
#ifndef ExpansionBound_INCLUDED
#define ExpansionBound_INCLUDED 1

#include "config.h"
#include "InputSource.h"
#include "Location.h"
#include "Message.h"
#include "files/SourceFiles.h"

#include <utility>
#include <vector>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

class Entity;

class ExpansionBound {
public:
  // `factor` 0: no bound at all; `valueLimit` 0: no limit of its own for
  // one value. `sources` may be null (nothing read is counted then).
  ExpansionBound(unsigned long factor, unsigned long valueLimit,
                 const trexl::SourceFiles *sources, Messenger &mgr);
  // An entity's input opens or closes (`entity` null for the document's);
  // `inDtd`: within the document type declaration.
  void inputOpened(InputSource *in, const Entity *entity, bool inDtd);
  void inputClosed(const Entity *entity);
  // Character data or a start tag was delivered: what the references
  // opened so far expanded to is written as it comes, not held.
  void noteEvent() { sinceEvent_ = 0; }

private:
  void noteInternal(const Entity &entity, size_t size, bool inDtd, const Location &loc);
  void checkExpansion(const Entity &entity, const Location &loc);

  Messenger &mgr_;
  const trexl::SourceFiles *sources_;
  unsigned long factor_;
  unsigned long valueLimit_;
  // The characters of internal entity text expanded.
  unsigned long long expanded_;
  // The internal text expanded since the last event that writes (or, in
  // the DTD, since the outermost internal reference that external text
  // holds), and how deep internal references are nested; saved while an
  // external entity's text is read.
  unsigned long long sinceEvent_;
  unsigned long internalDepth_;
  std::vector<std::pair<unsigned long, unsigned long long> > outer_;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not ExpansionBound_INCLUDED */
