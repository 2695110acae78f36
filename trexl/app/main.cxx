#include "core/Fatal.h"
#include "app/trexl.h"

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

// A closed descriptor 0, 1 or 2 would be handed to the first file opened,
// and the document written into it: each is opened on /dev/null. Tells
// whether standard output was closed.
static bool openClosedDescriptors(bool &stdOutClosed)
{
  stdOutClosed = false;
  for (int fd = 0; fd <= 2; fd++) {
    if (fcntl(fd, F_GETFD) != -1)
      continue;
    if (open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY) != fd)
      return false;
    if (fd == 1)
      stdOutClosed = true;
  }
  return true;
}

int main(int argc, char **argv)
{
  bool stdOutClosed;
  if (!openClosedDescriptors(stdOutClosed))
    return trexl::fatalExitStatus;
  OpenSP::TrexlApp app;
  app.installSignalCleanup();
  if (stdOutClosed)
    app.standardOutputClosed();
  // The help's usage line names the program as it is called, not where.
  if (argc > 0 && argv[0]) {
    const char *slash = strrchr(argv[0], '/');
    if (slash && slash[1])
      argv[0] = const_cast<char *>(slash + 1);
  }
  return app.run(argc, argv);
}
