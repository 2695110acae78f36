// The bound on entity expansion: the parser expands every reference, so a
// small document of nested references can make it deliver gigabytes (in
// content or inside one attribute value). Counted as Expat does, at each
// reference: once 8 MiB have been expanded, at most `factor` times what was
// read from storage, each storage object counted once however many names
// lead to it. References that expand without any character data coming of
// them (those of one attribute value, or of a declaration) have a limit of
// their own: the parser holds all they expand to in memory before anything
// is written.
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
#include "SourceFiles.h"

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
  // An entity's input opens or closes (`entity` null for the document's).
  void inputOpened(InputSource *in, const Entity *entity);
  void inputClosed(const Entity *entity);
  // Character data was delivered: the references open are in content,
  // whose text is written as it comes, not held.
  void noteData() { sinceOutermost_ = 0; }

private:
  void noteInternal(const Entity &entity, size_t size, const Location &loc);
  void checkExpansion(const Entity &entity, const Location &loc);

  Messenger &mgr_;
  const trexl::SourceFiles *sources_;
  unsigned long factor_;
  unsigned long valueLimit_;
  // The characters of internal entity text expanded.
  unsigned long long expanded_;
  // Internal references nested since the outermost one that external
  // text (or the document) holds, and the text they expanded; saved while
  // an external entity's text is read.
  unsigned long internalDepth_;
  unsigned long long sinceOutermost_;
  std::vector<std::pair<unsigned long, unsigned long long> > outer_;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not ExpansionBound_INCLUDED */
