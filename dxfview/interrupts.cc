/*
 * Keeps the names to unlink in static buffers, so the handler needs no allocation wherever it
 * interrupts the run. Holds nest through a counter: the outermost one saves the signal mask and
 * puts it back.
 */
#include "interrupts.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace dxfview {
namespace {

const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Written only while the signals are held, read only by the handler.
char leftovers[3][PATH_MAX];
int holds = 0;
sigset_t before;

extern "C" void OnInterrupt(int sig) {
  for (const char* name : leftovers)
    if (name[0] != '\0') ::unlink(name);
  ::_exit(128 + sig);
}

sigset_t Signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kSignals) sigaddset(&set, s);
  return set;
}

}  // namespace

void CatchInterrupts() {
  struct sigaction act;
  std::memset(&act, 0, sizeof act);
  act.sa_handler = OnInterrupt;
  act.sa_mask = Signals();  // one signal at a time: the second waits for the first's _exit
  for (int s : kSignals) {
    struct sigaction old;
    if (sigaction(s, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) sigaction(s, &act, nullptr);
  }
}

HoldInterrupts::HoldInterrupts() {
  sigset_t set = Signals(), old;
  sigprocmask(SIG_BLOCK, &set, &old);
  // An inner hold would save a mask with the signals already blocked, and restoring that would
  // keep them blocked.
  if (holds++ == 0) before = old;
}

HoldInterrupts::~HoldInterrupts() {
  if (--holds == 0) sigprocmask(SIG_SETMASK, &before, nullptr);
}

void KeepLeftover(Leftover which, const char* name) {
  char* to = leftovers[int(which)];
  const std::size_t n = name != nullptr ? std::strlen(name) : 0;
  // A name must fit with its terminator; one too long empties the slot, since a truncated one
  // could name another file.
  if (n == 0 || n >= PATH_MAX) {
    to[0] = '\0';
    return;
  }
  std::memcpy(to, name, n + 1);
}

void ForgetLeftover(Leftover which) {
  leftovers[int(which)][0] = '\0';
}

}  // namespace dxfview
