#include "app/EndSignals.h"

#include <csignal>
#include <initializer_list>

namespace app {

namespace {
volatile std::sig_atomic_t g_signal = 0;

extern "C" void noteSignal(int number) {
  if (g_signal == 0) g_signal = number;
}
}  // namespace

void catchEndSignals() {
  struct sigaction action {};
  action.sa_handler = noteSignal;
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int number : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction before {};
    // A signal ignored from the start stays ignored (a run under nohup outlives its terminal).
    if (sigaction(number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(number, &action, nullptr);
  }
}

int endSignal() { return g_signal; }

}  // namespace app
