// An update feed server on 127.0.0.1 for the end-to-end tests: it prints
// its port on a line of its own, then answers every connection the way its
// argument names, until it is ended, and prints "connection N" for each.
//   hangup   closes as soon as it accepts, without a byte
//   zero     reads the request, answers 200 with Content-Length: 0, closes
#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <cstring>

#include "UpdateTestServer.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::vector<ServerStep> script;
  if (argc == 2 && std::strcmp(argv[1], "hangup") == 0) {
    script = {ServerStep::Hangup()};
  } else if (argc == 2 && std::strcmp(argv[1], "zero") == 0) {
    script = {ServerStep::Await(), ServerStep::Write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"),
              ServerStep::Hangup()};
  } else {
    std::fprintf(stderr, "usage: %s hangup|zero\n", argv[0]);
    return 2;
  }
  UpdateTestServer server(script);
  if (!server.Listening()) return 1;
  std::printf("%u\n", unsigned(server.Port()));
  std::fflush(stdout);
  // So that a test knows when the program has asked.
  int told = 0;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    for (; told < server.Connections(); ++told) std::printf("connection %d\n", told + 1);
    std::fflush(stdout);
  });
  watch.start(10);
  return app.exec();
}
