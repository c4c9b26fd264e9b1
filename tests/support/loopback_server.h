#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace korvane::testing {

// A helper process (usually a Python script from tests/fixtures) that listens
// on 127.0.0.1 and prints "PORT <n>" as its first line once it is ready.
// The process is killed when the object goes away.
class LoopbackServer {
public:
    // `command` is argv; "{python}" stands for the Python interpreter and
    // "{fixtures}/" for the fixtures folder.
    explicit LoopbackServer(std::vector<std::string> command);
    ~LoopbackServer();
    LoopbackServer(LoopbackServer const&) = delete;
    LoopbackServer& operator=(LoopbackServer const&) = delete;

    int port() const { return m_port; }
    std::string url(std::string const& path = "/") const;
    // Further lines the server printed after the port line, read on demand.
    std::string read_line();

private:
    pid_t m_pid = -1;
    int m_stdout = -1;
    int m_port = 0;
    std::string m_buffer;
};

std::string fixture_path(std::string const& name);
std::string testdata_path(std::string const& name);
// The public conformance data sits beside the repository, not in it; a clone
// placed elsewhere has none.
bool testdata_present();

}
