#include "host/serve/stop_signals.h"

#include <csignal>
#include <pthread.h>

namespace korvane::host::serve {

namespace {

sigset_t stop_signals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    return signals;
}

}

void block_stop_signals()
{
    auto signals = stop_signals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

void wait_for_stop_signal()
{
    auto signals = stop_signals();
    int received = 0;
    while (sigwait(&signals, &received) != 0) {
    }
}

}
