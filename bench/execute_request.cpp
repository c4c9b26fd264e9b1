// N sequential requests to a loopback server, once through the dispatcher
// (execute_request as the page calls it) and once with a bare libcurl loop
// (a new easy handle per request), then the peak resident set of one call
// that receives a 50 MiB body, measured in a fresh process.
//
//   execute_request_bench [N]                  the comparison, then the memory figure
//   execute_request_bench N --compare-only     the comparison alone (for profiling)
//   execute_request_bench --peak-rss           the memory figure alone (used by the first form)

#include "commands/dispatcher.h"
#include "http/execute_request.h"
#include "process_cpu.h"

#include <curl/curl.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

constexpr size_t big_body_size = size_t(50) << 20;

// A minimal HTTP/1.1 server: one thread per connection, keep-alive, GET only.
// "/big" answers 50 MiB of "x"; every other path a short text.
class LoopbackServer {
public:
    LoopbackServer()
    {
        m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int on = 1;
        setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(m_listener, 512) != 0) {
            std::perror("loopback server");
            std::exit(1);
        }
        socklen_t length = sizeof address;
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        std::thread([this] { accept_loop(); }).detach();
    }

    std::string url(char const* path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

private:
    void accept_loop()
    {
        for (;;) {
            int connection = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                continue;
            int on = 1;
            setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            std::thread([connection] { serve(connection); }).detach();
        }
    }

    static bool write_all(int fd, char const* data, size_t size)
    {
        while (size > 0) {
            auto count = ::write(fd, data, size);
            if (count <= 0)
                return false;
            data += count;
            size -= static_cast<size_t>(count);
        }
        return true;
    }

    static void serve(int connection)
    {
        std::string pending;
        char buffer[8192];
        for (;;) {
            auto end = pending.find("\r\n\r\n");
            if (end == std::string::npos) {
                auto count = ::read(connection, buffer, sizeof buffer);
                if (count <= 0)
                    break;
                pending.append(buffer, static_cast<size_t>(count));
                continue;
            }
            bool big = pending.compare(0, 9, "GET /big ") == 0;
            pending.erase(0, end + 4);
            static std::string const small_body = "{\"ok\":true,\"text\":\"a short answer\"}";
            size_t size = big ? big_body_size : small_body.size();
            auto head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(size) + "\r\n\r\n";
            if (!big) {
                if (!write_all(connection, (head + small_body).data(), head.size() + small_body.size()))
                    break;
                continue;
            }
            static std::string const chunk(1 << 20, 'x');
            bool ok = write_all(connection, head.data(), head.size());
            for (size_t sent = 0; ok && sent < size; sent += chunk.size())
                ok = write_all(connection, chunk.data(), chunk.size());
            if (!ok)
                break;
        }
        close(connection);
    }

    int m_listener = -1;
    int m_port = 0;
};

korvane::json::Json arguments_for(std::string const& url)
{
    return { { "payload", { { "method", "GET" }, { "url", url }, { "headers", korvane::json::Json::array() }, { "body_type", "none" }, { "ignore_ssl", false } } } };
}

// One call as the bridge makes it (or, with `caller_waits`, as the test
// transport's connection threads do); returns the reply's JSON text.
std::string dispatch(std::string const& url, bool caller_waits = false)
{
    auto promise = std::make_shared<std::promise<korvane::Reply>>();
    auto answer = promise->get_future();
    korvane::Invocation invocation;
    invocation.command = "execute_request";
    invocation.arguments = arguments_for(url);
    invocation.caller_waits = caller_waits;
    invocation.reply = [promise](korvane::Reply reply) { promise->set_value(std::move(reply)); };
    korvane::invoke_handler(std::move(invocation));
    return answer.get().json_text;
}

size_t append_body(char* data, size_t size, size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

long bare_curl(std::string const& url)
{
    CURL* easy = curl_easy_init();
    std::string body;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &append_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    long status = 0;
    if (curl_easy_perform(easy) == CURLE_OK)
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(easy);
    return status;
}

using korvane::bench::process_cpu_ms;

struct Timing {
    double wall_ms = 0;
    double cpu_ms = 0;
};

template<typename Work>
void time_into(Timing& timing, int count, Work work)
{
    auto cpu = process_cpu_ms();
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i)
        work();
    timing.wall_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    timing.cpu_ms += process_cpu_ms() - cpu;
}

long status_line_kib(char const* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(std::strlen(key)));
    return -1;
}

// The diagnostic lines of every call would otherwise time the terminal.
class QuietStandardError {
public:
    QuietStandardError()
        : m_saved(dup(STDERR_FILENO))
    {
        int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        dup2(null, STDERR_FILENO);
        close(null);
    }
    ~QuietStandardError()
    {
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
    }

private:
    int m_saved;
};

int peak_rss()
{
    LoopbackServer server;
    long before = status_line_kib("VmHWM:");
    std::string reply;
    {
        QuietStandardError quiet;
        reply = dispatch(server.url("/big"));
    }
    long after = status_line_kib("VmHWM:");
    bool complete = reply.find("\"status\":200") != std::string::npos && reply.size() > big_body_size;
    std::printf("one 50 MiB response through the dispatcher: peak RSS (VmHWM) %.1f MiB (%.1f MiB before the call)%s\n",
        after / 1024.0, before / 1024.0, complete ? "" : "  [the call FAILED]");
    return complete ? 0 : 1;
}

}

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--peak-rss") == 0)
        return peak_rss();

    int count = argc > 1 ? std::atoi(argv[1]) : 2000;
    if (count <= 0) {
        std::fprintf(stderr, "usage: %s [number of requests] | --peak-rss\n", argv[0]);
        return 2;
    }
    curl_global_init(CURL_GLOBAL_DEFAULT);
    LoopbackServer server;
    auto url = server.url("/small");

    std::atomic<int> failures = 0;
    Timing dispatcher;
    Timing curl;
    Timing direct;
    Timing waiting;
    Timing paced;
    double idle_cpu_ms = 0;
    constexpr auto idle_time = std::chrono::seconds(3);
    constexpr auto page_turn = std::chrono::microseconds(200);
    {
        QuietStandardError quiet;
        // Warm both paths up (threads, resolver, allocator) before timing.
        for (int i = 0; i < 50; ++i) {
            dispatch(url);
            bare_curl(url);
        }
        auto through_dispatcher = [&] { failures += dispatch(url).find("\"status\":200") == std::string::npos; };
        auto caller_waiting = [&] { failures += dispatch(url, true).find("\"status\":200") == std::string::npos; };
        auto with_bare_curl = [&] { failures += bare_curl(url) != 200; };
        // As a page calls: its turn (the reply's way back, the next message)
        // leaves the pool idle between calls.
        auto with_pauses = [&] {
            through_dispatcher();
            std::this_thread::sleep_for(page_turn);
        };
        // The same command without the dispatcher's hop to a worker thread, to tell the two costs apart.
        auto called_directly = [&] {
            korvane::http::HttpRequestPayload payload;
            payload.method = "GET";
            payload.url = url;
            payload.body_type = "none";
            failures += korvane::http::execute_request(payload).status != 200;
        };
        // The loops take turns in slices, so a change in the machine's load
        // over the run weighs on all three alike.
        constexpr int slices = 10;
        for (int slice = 0; slice < slices; ++slice) {
            int share = count / slices + (slice < count % slices ? 1 : 0);
            time_into(dispatcher, share, through_dispatcher);
            time_into(curl, share, with_bare_curl);
            time_into(direct, share, called_directly);
            time_into(waiting, share, caller_waiting);
            time_into(paced, share, with_pauses);
        }
        // What the process burns with no call at all (a worker that waited
        // by spinning would show here and between calls).
        dispatch(url);
        auto before = process_cpu_ms();
        std::this_thread::sleep_for(idle_time);
        idle_cpu_ms = process_cpu_ms() - before;
    }

    auto per_1000 = [count](double ms) { return ms * 1000 / count; };
    std::printf("%d sequential GET requests to 127.0.0.1 (CPU: the whole process, loopback server included)\n", count);
    std::printf("  through the dispatcher: %8.1f ms  (%.1f us per request)  CPU %.0f ms per 1000\n", dispatcher.wall_ms, dispatcher.wall_ms * 1000 / count, per_1000(dispatcher.cpu_ms));
    std::printf("  bare libcurl loop:      %8.1f ms  (%.1f us per request)  CPU %.0f ms per 1000\n", curl.wall_ms, curl.wall_ms * 1000 / count, per_1000(curl.cpu_ms));
    std::printf("  ratio: %.2f (goal <= 1.20); CPU ratio %.2f; the dispatcher's extra CPU: %.0f ms per 1000 calls\n",
        dispatcher.wall_ms / curl.wall_ms, dispatcher.cpu_ms / curl.cpu_ms, per_1000(dispatcher.cpu_ms - curl.cpu_ms));
    std::printf("  for reference, execute_request called on this thread: %.1f ms (ratio %.2f), CPU %.0f ms per 1000\n", direct.wall_ms, direct.wall_ms / curl.wall_ms, per_1000(direct.cpu_ms));
    std::printf("  through the dispatcher with the caller waiting (the test transport's way): %.1f ms (ratio %.2f), CPU %.0f ms per 1000\n", waiting.wall_ms,
        waiting.wall_ms / curl.wall_ms, per_1000(waiting.cpu_ms));
    std::printf("  through the dispatcher with %lld us between calls: CPU %.0f ms per 1000 (%+.0f ms against no pause)\n",
        static_cast<long long>(page_turn.count()), per_1000(paced.cpu_ms), per_1000(paced.cpu_ms - dispatcher.cpu_ms));
    std::printf("  idle: %.1f ms of CPU over %lld s with no calls\n", idle_cpu_ms, static_cast<long long>(idle_time.count()));
    if (failures > 0)
        std::printf("  %d requests FAILED\n", failures.load());
    std::fflush(stdout);
    if (argc > 2 && std::strcmp(argv[2], "--compare-only") == 0)
        return failures > 0;

    // Measured in a fresh process so the peak is that call's alone.
    char peak_flag[] = "--peak-rss";
    char* child_argv[] = { argv[0], peak_flag, nullptr };
    pid_t child = 0;
    if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, child_argv, environ) != 0) {
        std::perror("posix_spawn");
        return 1;
    }
    int status = 0;
    waitpid(child, &status, 0);
    return failures > 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
}
