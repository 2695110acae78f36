// The bound on entity expansion: the parser expands every reference, so a
// small document of nested references can make it deliver gigabytes (in
// content or inside one attribute value). Counted as Expat does, at each
// reference: once 8 MiB have been expanded, at most `factor` times what was
// read from storage, each storage object counted once.
//
// Owns the counts and the tables of external entities being read and read.
// Called by the handler as inputs open and close, the DTD's too; writes
// nothing, and ends the run with a message when the bound is passed.
#ifndef ExpansionBound_INCLUDED
#define ExpansionBound_INCLUDED 1

#include "config.h"
#include "InputSource.h"
#include "Location.h"
#include "Message.h"
#include "Named.h"
#include "NamedTable.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

class Entity;

class ExpansionBound {
public:
  // `factor` 0: no bound.
  ExpansionBound(unsigned long factor, Messenger &mgr);
  // An entity's input opens (`entity` null for the document's).
  void inputOpened(InputSource *in, const Entity *entity);
  void inputClosed(InputSource *in, const Entity *entity);

private:
  unsigned long long inputRead(const Location &loc);
  void checkExpansion(const Entity &entity, const Location &loc);

  struct StorageRead : public Named {
    explicit StorageRead(const StringC &name) : Named(name), size(0) { }
    unsigned long long size;
  };
  Messenger &mgr_;
  unsigned long factor_;
  // The characters of entity text expanded, and of storage objects read
  // whole (each once); the external entities being read for the first
  // time, and the size of those read.
  unsigned long long expanded_;
  unsigned long long input_;
  NamedTable<Named> storageReading_;
  NamedTable<StorageRead> storageRead_;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not ExpansionBound_INCLUDED */
