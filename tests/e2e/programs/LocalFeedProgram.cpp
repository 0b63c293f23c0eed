// The program as built, with its update feed on the web site that
// SERVALO_TEST_WEB_HOST names (such as 127.0.0.1:PORT), for the end-to-end
// tests of the update check. It lies beside the program so that it finds the
// modules of its build.
#include <cstdlib>

#include "shell/Startup.h"
#include "update/WebSite.h"

int main(int argc, char** argv) {
  if (const char* host = std::getenv("SERVALO_TEST_WEB_HOST")) SetWebSiteHostForTesting(host);
  return RunServalo(argc, argv);
}
