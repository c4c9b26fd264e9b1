#include "host/serve/stop_signals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <unistd.h>

namespace korvane::host::serve {

namespace {

int stop_pipe[2] = { -1, -1 };

sigset_t stop_signals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    return signals;
}

void note_stop_signal(int)
{
    int const saved = errno;
    char const byte = 1;
    // A full pipe already holds a stop.
    [[maybe_unused]] auto written = write(stop_pipe[1], &byte, 1);
    errno = saved;
}

void install_handler()
{
    if (pipe2(stop_pipe, O_CLOEXEC) != 0)
        return;
    fcntl(stop_pipe[1], F_SETFL, O_NONBLOCK);
    struct sigaction action = {};
    action.sa_handler = note_stop_signal;
    action.sa_flags = SA_RESTART;
    sigfillset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

}

void block_stop_signals()
{
    static std::once_flag installed;
    std::call_once(installed, install_handler);
    auto signals = stop_signals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

void wait_for_stop_signal()
{
    auto signals = stop_signals();
    if (stop_pipe[0] < 0) {
        // No pipe could be made: the signals are blocked here, so take them directly.
        int received = 0;
        while (sigwait(&signals, &received) != 0) {
        }
        return;
    }
    // Unblocked here so a stop still arrives when no other thread takes it.
    pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
    char byte = 0;
    for (;;) {
        auto got = read(stop_pipe[0], &byte, 1);
        if (got < 0 && errno == EINTR)
            continue;
        return;
    }
}

}
