/*
 * Finds a URL for a storage object and escapes file names for use in one. fsiToUrl() copies the
 * text of a URL identifier, but opens anything else to learn which file it leads to and passes
 * that file's name to filenameToUrl(). The two escaping functions share a table and
 * appendEscape(), yet differ beyond ASCII: filenameToUrl() works on characters and leaves those
 * above 127 alone, while pathToUrl() works on bytes and escapes them.
 */
#include "files/SystemIdUrls.h"

#include "InputSource.h"
#include "Owner.h"
#include "StorageManager.h"

#include <cstring>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

SystemIdUrls::SystemIdUrls(const Ptr<ExtendEntityManager> &entityManager,
                           const CharsetInfo &systemCharset, Messenger &mgr)
: entityManager_(entityManager), systemCharset_(systemCharset), mgr_(mgr)
{
}

int SystemIdUrls::fsiToUrl(const StringC &fsi, StringC &url)
{
  ParsedSystemId parsedBuf;
  if (!entityManager_->parseSystemId(fsi, systemCharset_, 0, 0, mgr_, parsedBuf))
    return 0;
  // An identifier made of several storage objects has no single URL.
  if (parsedBuf.size() != 1)
    return -1;
  if (strcmp(parsedBuf[0].storageManager->type(), "URL") == 0) {
    // Taken over as written, but a double quote would end the literal.
    const StringC &specId = parsedBuf[0].specId;
    for (size_t i = 0; i < specId.size(); i++) {
      if (specId[i] == '"') {
        static const Char quoteEscape[] = { '%', '2', '2' };
        url.append(quoteEscape, 3);
      }
      else
        url += specId[i];
    }
    return 1;
  }
  // Only to learn where the object is: a notation's program or a data
  // file still to come is no error of the document, so the entity
  // manager's complaints about it are not passed on.
  NullMessenger quiet;
  Owner<InputSource> in(entityManager_->open(fsi, systemCharset_,
                                             InputSourceOrigin::make(), 0, quiet));
  if (!in)
    return 0;
  // One character is read so that accessError() and the location have something to tell; its value
  // matters only as eE.
  Xchar c = in->get(quiet);
  StorageObjectLocation soLoc;
  if (c == InputSource::eE && in->accessError()) {
    // An object that cannot be read is still named by its identifier as written, unless that has a
    // base, against which it was never resolved.
    if (parsedBuf[0].baseId.size() > 0)
      return 0;
    soLoc.storageObjectSpec = &parsedBuf[0];
    soLoc.actualStorageId = parsedBuf[0].specId;
  }
  else {
    const Origin *origin = in->currentLocation().origin().pointer();
    if (!origin)
      return -1;
    const InputSourceOrigin *inputSourceOrigin = origin->asInputSourceOrigin();
    if (!inputSourceOrigin)
      return -1;
    const ExternalInfo *info = inputSourceOrigin->externalInfo();
    const ParsedSystemId *parsed = ExtendEntityManager::externalInfoParsedSystemId(info);
    if (!parsed || parsed->size() != 1)
      return -1;
    if (!ExtendEntityManager::externalize(info, 0, soLoc))
      return -1;
  }
  if (strcmp(soLoc.storageObjectSpec->storageManager->type(), "OSFILE") != 0)
    return -1;
  filenameToUrl(soLoc.actualStorageId, url);
  return 1;
}

static const char urlSafe[] =
  "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ$-_.+!*'(),";

// '#' is 0x23: the high half gives '2', the low half '3', so "%23" is appended.
static void appendEscape(StringC &url, unsigned char byte)
{
  static const char hex[] = "0123456789ABCDEF";
  url += Char('%');
  url += Char(hex[byte >> 4]);
  url += Char(hex[byte & 0xF]);
}

void SystemIdUrls::filenameToUrl(const StringC &filename, StringC &url)
{
  for (size_t i = 0; i < filename.size(); i++) {
    Char c = filename[i];
    // Zero is excluded because strchr() would match the table's terminator, and characters above
    // 127 are settled before the cast to char could cut them down.
    if (c == '/' || c > 127 || (c != 0 && strchr(urlSafe, char(c))))
      url += c;
    else
      appendEscape(url, (unsigned char)c);
  }
}

StringC SystemIdUrls::pathToUrl(const std::string &path)
{
  StringC url;
  for (unsigned char byte : path) {
    if (byte == '/' || (byte != 0 && byte < 128 && strchr(urlSafe, byte)))
      url += Char(byte);
    else
      appendEscape(url, byte);
  }
  return url;
}

#ifdef SP_NAMESPACE
}
#endif
