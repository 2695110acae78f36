// Formal system identifiers as URLs, for the literals of the XML that
// trexl writes.
//
// Owns nothing but the entity manager it asks where an identifier's
// storage object is. Called by the DOCTYPE writer; writes nothing.
#ifndef SystemIdUrls_INCLUDED
#define SystemIdUrls_INCLUDED 1

#include "config.h"
#include "CharsetInfo.h"
#include "ExtendEntityManager.h"
#include "Message.h"
#include "StringC.h"

#include <string>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

class SystemIdUrls {
public:
  // `mgr` receives what the entity manager says of an identifier it cannot
  // parse.
  SystemIdUrls(const Ptr<ExtendEntityManager> &entityManager,
               const CharsetInfo &systemCharset, Messenger &mgr);
  // Converts a formal system identifier to a URL in `url`. Returns 1 when
  // `url` holds one, 0 when the storage object could not be found or read,
  // -1 when the identifier cannot be expressed as a URL.
  int fsiToUrl(const StringC &fsi, StringC &url);
  // Appends `filename` to `url` with the characters that are not safe in a
  // URL escaped as %XX.
  static void filenameToUrl(const StringC &filename, StringC &url);
  // A relative or absolute path, as the bytes of its file name, as a URL:
  // every byte but '/' and the characters safe in a URL escaped as %XX
  // (a UTF-8 file name gives UTF-8 escapes).
  static StringC pathToUrl(const std::string &path);

private:
  Ptr<ExtendEntityManager> entityManager_;
  const CharsetInfo &systemCharset_;
  Messenger &mgr_;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not SystemIdUrls_INCLUDED */
