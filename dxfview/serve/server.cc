/*
 * Reads a drawing into a Served, binds a port, prints the page's address with its token and waits
 * for a signal. Serve owns the Served and lends it to Run, which has Read fill and prepare it
 * before a port is bound. Binding comes before Install, since the routes are given the port really
 * bound. From then on a listener thread answers requests while the calling thread sits in sigwait;
 * it stops and joins the listener before the Served is destroyed.
 */
#include "serve/server.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

#include "interrupts.h"
#include "reading/sample.h"
#include "serve/access.h"
#include "serve/routes.h"

namespace dxfview::serve {
namespace {

sigset_t Stops() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT), sigaddset(&set, SIGTERM), sigaddset(&set, SIGHUP);
  return set;
}

// Returns -1 to go on, or the exit status 1 once the reason is on stderr; Run tells them apart by
// rc >= 0.
int Read(const ServeOptions& o, Served& s) {
  if (s.list->GetErr() != DL_OK) {
    std::fprintf(stderr, "dxfview: cannot make the display list: error %d\n", s.list->GetErr());
    return 1;
  }
  if (o.drawing.empty()) {
    const std::string text = SampleDrawing();
    s.read = ReadDxf(text.data(), text.size(), *s.list, nullptr, false);
    s.name = "sample";
  } else if (o.drawing == "-") {
    s.read = ReadStandardInput(*s.list, nullptr, false);
    s.name = "standard input";
  } else {
    s.read = ReadDxf(o.drawing, *s.list, nullptr, false);
    s.name = o.drawing;
  }
  if (!s.read.ok) {
    std::fprintf(stderr, "dxfview: %s: %s\n", s.name.c_str(), s.read.problem.c_str());
    return 1;
  }
  if (!s.read.problem.empty())
    std::fprintf(stderr, "dxfview: %s: %s (served as far as it was read)\n", s.name.c_str(),
                 s.read.problem.c_str());
  std::string why;
  // Prepare is not reached after a list error, so why is then empty and the general message is
  // printed.
  if (s.read.list_error != DL_OK || !Prepare(s, &why)) {
    std::fprintf(stderr, "dxfview: %s: %s\n", s.name.c_str(),
                 why.empty() ? "the display list failed while reading" : why.c_str());
    return 1;
  }
  return -1;
}

int Run(const ServeOptions& o, Served& s) {
  if (const int rc = Read(o, s); rc >= 0) return rc;
  Access access;
  access.token = NewToken();
  access.bound = o.bind;
  if (access.token.empty()) {
    std::fprintf(stderr, "dxfview: no random numbers for the token\n");
    return 1;
  }
  httplib::Server server;
  Limit(server);
  // The signals are taken by sigwait below, in this thread: the server's threads, made from
  // now on, inherit their being held.
  const sigset_t stops = Stops();
  // A stop signal that comes between here and sigwait stays pending and is taken there.
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  int port = o.port;
  if (port == 0)
    port = server.bind_to_any_port(o.bind);
  else if (!server.bind_to_port(o.bind, port))
    port = -1;
  if (port <= 0) {
    std::fprintf(stderr, "dxfview: cannot listen on %s port %d\n", o.bind.c_str(), o.port);
    return 1;
  }
  access.port = port;
  Install(server, s, access);
  const bool v6 = o.bind.find(':') != std::string::npos;
  std::printf("http://%s%s%s:%d/?token=%s\n", v6 ? "[" : "", o.bind.c_str(), v6 ? "]" : "", port,
              access.token.c_str());
  // Into a pipe or file stdout is fully buffered, and the address would stay unseen while the
  // server runs.
  std::fflush(stdout);
  std::atomic<bool> stopping{false};
  std::thread listener([&] {
    server.listen_after_bind();
    if (!stopping) kill(getpid(), SIGTERM);  // it ended by itself: so does the run
  });
  int sig = 0;
  sigwait(&stops, &sig);
  // Set before stop, so that the listener, on its way out, sends no SIGTERM of its own.
  stopping = true;
  server.stop();
  listener.join();
  std::fprintf(stderr, "dxfview: stopped by signal %d\n", sig);
  return 0;
}

}  // namespace

int Serve(const ServeOptions& o) {
  std::unique_ptr<Served> served;
  {
    HoldInterrupts hold;
    served = std::make_unique<Served>();
    served->list->KeepFileNames();
  }
  int rc = Run(o, *served);
  // Requests are over: the list and its files go now.
  HoldInterrupts hold;
  served.reset();
  ForgetLeftover(Leftover::kGroups);
  ForgetLeftover(Leftover::kTexts);
  return rc;
}

}  // namespace dxfview::serve
