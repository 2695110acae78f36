#include "dtd/ExternalSubset.h"

#include "EntityManager.h"
#include "Event.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

namespace {

// Drops every event, messages among them, and ends the parse with the
// prolog: the declarations are all there is to take, and what a file read
// as a DTD holds after them would be parsed, entities expanded, without
// the bounds of the document's own parse.
class Discard : public EventHandler {
public:
  void message(MessageEvent *event) override { delete event; }
  void endProlog(EndPrologEvent *event) override
  {
    delete event;
    cancel_ = 1;
  }
  const volatile sig_atomic_t *cancelPtr() const { return &cancel_; }

private:
  volatile sig_atomic_t cancel_ = 0;
};

// The document's entity manager with the document's catalog: a parser
// made for the DTD's file would make a catalog of its own, with the one
// beside that file first, and could find other entities than the
// document's parse found.
class DocumentCatalog : public EntityManager {
public:
  DocumentCatalog(EntityManager &entities, const EntityCatalog &catalog)
  : entities_(&entities), catalog_(const_cast<EntityCatalog *>(&catalog))
  {
  }
  Boolean internalCharsetIsDocCharset() const override
  {
    return entities_->internalCharsetIsDocCharset();
  }
  const CharsetInfo &charset() const override { return entities_->charset(); }
  InputSource *open(const StringC &sysid, const CharsetInfo &docCharset,
                    InputSourceOrigin *origin, unsigned flags, Messenger &mgr) override
  {
    return entities_->open(sysid, docCharset, origin, flags, mgr);
  }
  ConstPtr<EntityCatalog> makeCatalog(StringC &, const CharsetInfo &, Messenger &) override
  {
    return catalog_;
  }

private:
  Ptr<EntityManager> entities_;
  ConstPtr<EntityCatalog> catalog_;
};

} // namespace

ExternalSubset::ExternalSubset(const SgmlParser &parent, const ConstPtr<Entity> &doctype,
                               const StringC &name)
: options_(parent.options())
{
  const ExternalEntity *external = doctype.isNull() ? 0 : doctype->asExternalEntity();
  if (external && external->externalId().effectiveSystemId().size() > 0) {
    // Nothing but the declarations themselves is wanted.
    options_.eventsWanted = EventsWanted();
    SgmlParser::Params params;
    params.entityType = SgmlParser::Params::dtd;
    params.sysid = external->externalId().effectiveSystemId();
    params.sd = parent.sd();
    params.prologSyntax = parent.prologSyntax();
    params.instanceSyntax = parent.instanceSyntax();
    params.options = &options_;
    params.entityManager = new DocumentCatalog(parent.entityManager(), parent.entityCatalog());
    params.doctypeName = name;
    parser_.init(params);
    Discard discard;
    parser_.parseAll(discard, discard.cancelPtr());
    dtd_ = parser_.baseDtd();
  }
  if (dtd_.isNull())
    dtd_ = new Dtd(name, true);
}

#ifdef SP_NAMESPACE
}
#endif
