/*
 * Starts a helper program as a child process with its standard output on a pipe, waits for its
 * "PORT <n>" line and kills and reaps the child when the object is destroyed. Output arrives in
 * chunks, so lines are split out of a buffer that keeps whatever follows the last newline. The
 * path helpers join a name onto folders fixed at build time.
 */
#include "support/loopback_server.h"

#include <csignal>
#include <cstring>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace korvane::testing {

std::string fixture_path(std::string const& name) { return std::string(KORVANE_FIXTURES_DIR) + "/" + name; }

std::string testdata_path(std::string const& name) { return std::string(KORVANE_TESTDATA_DIR) + "/" + name; }

bool testdata_present() { return ::access(KORVANE_TESTDATA_DIR, R_OK) == 0; }

LoopbackServer::LoopbackServer(std::vector<std::string> command)
{
    // Parts are replaced in place: "{python}" only as a whole part, "{fixtures}/" only as a
    // prefix, so "{fixtures}/echo.py" becomes fixture_path("echo.py").
    for (auto& part : command) {
        if (part == "{python}")
            part = KORVANE_PYTHON;
        else if (part.rfind("{fixtures}/", 0) == 0)
            part = fixture_path(part.substr(strlen("{fixtures}/")));
    }
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0)
        throw std::runtime_error("pipe failed");
    m_pid = fork();
    if (m_pid == 0) {
        dup2(pipe_fds[1], STDOUT_FILENO);
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        std::vector<char*> argv;
        for (auto& part : command)
            argv.push_back(part.data());
        argv.push_back(nullptr);
        // execv does no PATH search, so argv[0] must be a path; if it fails the child exits with
        // 127, the parent reads end of file and the constructor throws.
        execv(argv[0], argv.data());
        _exit(127);
    }
    // The parent must drop its copy of the write end, or read would never see end of file once the
    // child is gone.
    close(pipe_fds[1]);
    m_stdout = pipe_fds[0];
    auto line = read_line();
    if (line.rfind("PORT ", 0) != 0)
        throw std::runtime_error("loopback server did not report its port: " + line);
    // The text after the five-character prefix is the port: "PORT 8123" gives 8123, and std::stoi
    // throws if no number follows.
    m_port = std::stoi(line.substr(5));
}

LoopbackServer::~LoopbackServer()
{
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    if (m_stdout >= 0)
        close(m_stdout);
}

std::string LoopbackServer::url(std::string const& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

// A complete line already buffered is returned first; otherwise poll waits up to 30 s and one read
// adds up to 4096 bytes. Silence, end of file or a read error throws.
std::string LoopbackServer::read_line()
{
    for (;;) {
        auto newline = m_buffer.find('\n');
        if (newline != std::string::npos) {
            auto line = m_buffer.substr(0, newline);
            m_buffer.erase(0, newline + 1);
            return line;
        }
        pollfd ready { m_stdout, POLLIN, 0 };
        if (poll(&ready, 1, 30000) <= 0)
            throw std::runtime_error("loopback server said nothing for 30 s");
        char chunk[4096];
        auto count = read(m_stdout, chunk, sizeof chunk);
        if (count <= 0)
            throw std::runtime_error("loopback server ended early: " + m_buffer);
        m_buffer.append(chunk, static_cast<size_t>(count));
    }
}

}
