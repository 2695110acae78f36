// The handler's input-source events: where preserved entities begin and
// end, and what -x report-input-sources says of each input.
#include "convert/XmlOutputEventHandler.h"
#include "convert/ConvertMessages.h"

#include "core/FatalMessage.h"

#include "Entity.h"
#include "InputSource.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

// Input sources: where preserved entities begin and end.

static void findEntity(InputSource *in, const EntityDecl *&decl, const Entity *&entity)
{
  const Origin *origin = in->currentLocation().origin().pointer();
  decl = origin ? origin->entityDecl() : 0;
  entity = origin ? origin->entity() : 0;
}

static void outputIdOrNull(OutputCharStream &os, const StringC *id)
{
  if (id)
    os << *id;
  else
    os << "NULL";
}

void XmlOutputEventHandler::reportInputOpened(const EntityDecl *decl)
{
  OutputCharStream &os = content_.os();
  os << "<?inputOpened effectiveSystemID=\"";
  outputIdOrNull(os, decl ? decl->effectiveSystemIdPointer() : 0);
  os << "\" systemID=\"";
  outputIdOrNull(os, decl ? decl->systemIdPointer() : 0);
  os << "\" publicID=\"";
  outputIdOrNull(os, decl ? decl->publicIdPointer() : 0);
  os << "\" ?>";
}

void XmlOutputEventHandler::inputOpened(InputSource *in)
{
  guarded([&] {
    const EntityDecl *decl;
    const Entity *entity;
    findEntity(in, decl, entity);
    bound_.inputOpened(in, entity, position_.inDtd());
    if (position_.inDtd())
      return;
    // In the instance only a marked section's keyword refers to one.
    if (decl && entity && entity->declType() == EntityDecl::parameterEntity) {
      const Origin *origin = in->currentLocation().origin().pointer();
      markup_.variantKeyword(*entity, origin ? origin->parent() : in->currentLocation());
      return;
    }
    if (!decl || !entity) {
      if (options_.reportInputSources)
        reportInputOpened(0);
      return;
    }
    // A reference after the document element can stand in XML neither as
    // itself nor as its text (left out as it comes). One in the document
    // element's start tag opens before the tag.
    Boolean preserve = !position_.afterDocumentElement();
    if (entity->asExternalEntity()) {
      if (options_.reportInputSources)
        reportInputOpened(decl);
      if (!options_.expandExternal && preserve)
        preserved_.openPreservedEntity(*entity, in);
    }
    else if (entity->asInternalEntity()) {
      if (!options_.expandInternal && preserve)
        preserved_.openPreservedEntity(*entity, in);
    }
    else
      fatal(*app_, ConvertMessages::unexpectedEntityType, entity->name());
  });
  // After a fatal condition nothing more is read (the storage objects give
  // no more either): the parse runs out of input instead of expanding on.
  if (fatal_.isSet())
    in->extendToBufferEnd();
}

void XmlOutputEventHandler::inputClosed(InputSource *in)
{
  guarded([&] {
    const EntityDecl *decl;
    const Entity *entity;
    findEntity(in, decl, entity);
    bound_.inputClosed(entity);
    if (position_.inDtd())
      return;
    if (!decl || !entity) {
      if (options_.reportInputSources)
        content_.os() << "<?inputClosed ?>";
      return;
    }
    if (entity->asExternalEntity()) {
      if (!options_.expandExternal)
        preserved_.closePreservedEntity(*entity, in);
      if (options_.reportInputSources)
        content_.os() << "<?inputClosed ?>";
    }
    else if (entity->asInternalEntity()) {
      if (!options_.expandInternal)
        preserved_.closePreservedEntity(*entity, in);
    }
    else
      fatal(*app_, ConvertMessages::unexpectedEntityType, entity->name());
  });
}

#ifdef SP_NAMESPACE
}
#endif
