/*
 * Tests the Git smart-HTTP request function end to end, along with its payload reader and JSON
 * writer. The GitServer fixture uses the git command line to build a one-commit bare repository in
 * a temporary directory, then starts a loopback server that serves it through `git http-backend`.
 * Both are torn down after each test. Requests are built with `get`, sent through
 * `git_http_request`, and their base64 bodies are decoded by `body_of`. The /echo endpoint reports
 * what arrived, and `echo_of` parses that report so tests can compare the method, target, headers
 * and body that were really sent. Tests without the fixture check rejections made before any
 * server answers.
 */
#include "git_http/git_http_request.h"
#include "support/base64/base64.h"
#include "support/json/json.h"
#include "support/loopback_server.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

using namespace korvane;
using korvane::git_http::GitHttpRequestPayload;
using korvane::git_http::GitHttpResponsePayload;
using korvane::testing::LoopbackServer;
using Headers = std::map<std::string, std::string>;

namespace {

// Runs a program with extra environment variables and the given standard
// input; returns its standard output, failing the test on a non-zero exit.
std::string run(std::vector<std::string> argv, std::vector<std::string> environment = {}, std::string const& input = {})
{
    // The whole input is written to a file before the fork, so the parent never has to feed a pipe
    // while draining output, and a large input cannot deadlock the two processes. The pid plus a
    // random number keeps the path apart from other runs.
    auto input_path = std::filesystem::temp_directory_path() / ("stdin-" + std::to_string(getpid()) + "-" + std::to_string(std::rand()));
    // The temporary ofstream is flushed and closed at the end of this statement, so the child
    // always finds the complete input in the file.
    std::ofstream(input_path, std::ios::binary) << input;
    int output[2];
    if (pipe(output) != 0)
        throw std::runtime_error("pipe failed");
    pid_t child = fork();
    // In the child, standard input comes from the file and standard output from the pipe's write
    // end; both original pipe descriptors are then closed so only the duplicated copy remains.
    if (child == 0) {
        int in = open(input_path.c_str(), O_RDONLY);
        dup2(in, STDIN_FILENO);
        dup2(output[1], STDOUT_FILENO);
        close(output[0]);
        close(output[1]);
        // putenv keeps the pointer rather than copying the text, which is fine here because
        // `environment` stays alive until execvp replaces the process image.
        for (auto& entry : environment)
            putenv(entry.data());
        std::vector<char*> args;
        for (auto& part : argv)
            args.push_back(part.data());
        args.push_back(nullptr);
        // execvp searches PATH for argv[0] and passes on the environment including the entries
        // added above; _exit with 127 reports a failed exec without running the parent's inherited
        // exit handlers or flushing its stdio buffers twice.
        execvp(args[0], args.data());
        _exit(127);
    }
    // The parent must drop its copy of the write end, otherwise read would never return
    // end-of-file after the child exits.
    close(output[1]);
    std::string text;
    char chunk[65536];
    ssize_t count;
    while ((count = read(output[0], chunk, sizeof chunk)) > 0)
        text.append(chunk, static_cast<size_t>(count));
    close(output[0]);
    int status = 0;
    // The child is reaped before its exit status is checked, and the input file is removed whether
    // or not the command succeeded.
    waitpid(child, &status, 0);
    std::filesystem::remove(input_path);
    // A death by signal or any non-zero exit becomes an exception, which fails the calling test
    // with the command's first two words.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("command failed: " + argv[0] + " " + (argv.size() > 1 ? argv[1] : ""));
    return text;
}

// A bare repository with one commit, served by `git http-backend` behind
// the fixture server at /git/repo.git.
class GitServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the trailing XXXXXX in place, which is why the pattern is kept in a
        // writable std::string.
        std::string pattern = (std::filesystem::temp_directory_path() / "git-XXXXXX").string();
        m_root = mkdtemp(pattern.data());
        auto work = (m_root / "work").string();
        // The work repository gets an explicit branch name main, which the ls-remote test looks
        // for as refs/heads/main.
        run({ "git", "init", "-q", "-b", "main", work });
        std::ofstream(m_root / "work" / "README") << "hello from the fixture\n";
        run({ "git", "-C", work, "add", "README" });
        // Identity is passed with -c so the commit works without any global git configuration on
        // the machine running the tests.
        run({ "git", "-C", work, "-c", "user.name=Test", "-c", "user.email=test@example.invalid", "commit", "-q", "-m", "first" });
        run({ "git", "clone", "-q", "--bare", work, (m_root / "repo.git").string() });
        // rev-parse prints the hash followed by a newline; trimming it lets tests build expected
        // strings such as "<hash> HEAD".
        m_head = run({ "git", "-C", work, "rev-parse", "HEAD" });
        m_head.erase(m_head.find_last_not_of('\n') + 1);
        // The server process is given the temporary root, which contains repo.git, so requests
        // under /git/ reach this repository.
        m_server = std::make_unique<LoopbackServer>(std::vector<std::string> { "{python}", "{fixtures}/git_http_server.py", m_root.string() });
    }

    void TearDown() override
    {
        // The server is stopped first so nothing is still serving files from the directory while
        // it is being deleted; the error_code overload keeps a failed cleanup from throwing out of
        // TearDown.
        m_server.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    // The same CGI exchange with the backend, without HTTP or our client.
    std::string backend_directly(std::string method, std::string path_info, std::string query, std::string content_type, std::string const& body)
    {
        // The backend is run as a CGI program with the variables a web server would set;
        // GIT_HTTP_EXPORT_ALL lets it serve the repository without a per-repository export marker.
        auto output = run({ "git", "http-backend" },
            { "GIT_PROJECT_ROOT=" + m_root.string(), "GIT_HTTP_EXPORT_ALL=1", "GATEWAY_INTERFACE=CGI/1.1", "SERVER_PROTOCOL=HTTP/1.1", "REMOTE_ADDR=127.0.0.1",
                "REQUEST_METHOD=" + method, "PATH_INFO=" + path_info, "QUERY_STRING=" + query, "CONTENT_TYPE=" + content_type,
                "CONTENT_LENGTH=" + std::to_string(body.size()) },
            body);
        // CGI output starts with header lines ended by a blank line, and only the bytes after it
        // are the body an HTTP answer should carry; without a blank line the whole output is
        // returned.
        auto end_of_head = output.find("\r\n\r\n");
        return end_of_head == std::string::npos ? output : output.substr(end_of_head + 4);
    }

    LoopbackServer& server() { return *m_server; }

    std::filesystem::path m_root;
    std::string m_head;
    std::unique_ptr<LoopbackServer> m_server;
};

// A second server, as another origin for redirects.
LoopbackServer start_plain_server()
{
    // Started without a repository root, this server still answers the echo, redirect and slow
    // endpoints used by the tests below.
    return LoopbackServer({ "{python}", "{fixtures}/git_http_server.py" });
}

// Only the URL is set; method, headers, body and timeout keep the payload's defaults until a test
// overrides them.
GitHttpRequestPayload get(std::string url)
{
    GitHttpRequestPayload payload;
    payload.url = std::move(url);
    return payload;
}

// A rejected request becomes an exception carrying the rejection text, so tests that expect
// success fail with a readable reason.
GitHttpResponsePayload must_answer(GitHttpRequestPayload payload)
{
    auto response = git_http::git_http_request(std::move(payload));
    if (response.is_error())
        throw std::runtime_error("rejected: " + response.error());
    return response.release_value();
}

std::string body_of(GitHttpResponsePayload const& response)
{
    auto decoded = base64::decode(response.body_base64);
    if (decoded.is_error())
        throw std::runtime_error("answer body is not base64: " + decoded.error());
    return decoded.release_value();
}

// What /echo saw: method, target, header list, body.
struct Echo {
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // Returns every value received under exactly this name, in arrival order; the tests look names
    // up in lower case, and an absent name gives an empty list.
    std::vector<std::string> values(std::string const& name) const
    {
        std::vector<std::string> found;
        for (auto const& [key, value] : headers) {
            if (key == name)
                found.push_back(value);
        }
        return found;
    }
};

Echo echo_of(GitHttpResponsePayload const& response)
{
    auto report = json::Json::parse(body_of(response));
    // The echoed body travels base64-encoded inside the JSON report and is decoded back to raw
    // bytes here.
    Echo echo { report["method"], report["target"], {}, base64::decode(report["body_base64"].get<std::string>()).value() };
    // Headers arrive as a list of name/value pairs rather than an object, so repeated names are
    // not merged.
    for (auto const& pair : report["headers"])
        echo.headers.emplace_back(pair[0], pair[1]);
    return echo;
}

// A pkt-line starts with four lowercase hex digits giving the total length including those four
// digits: "done\n" is 5 bytes, 5 + 4 = 9, so the result is "0009done\n". The buffer holds the four
// digits plus the terminating NUL.
std::string pkt_line(std::string const& text)
{
    char length[5];
    snprintf(length, sizeof length, "%04zx", text.size() + 4);
    return length + text;
}

}

// Comparing the body with the backend's own CGI output shows the client passes the advertisement
// through byte for byte.
TEST_F(GitServer, ReferenceDiscoveryGivesTheBytesTheBackendWrites)
{
    auto payload = get(server().url("/git/repo.git/info/refs?service=git-upload-pack"));
    payload.headers = Headers { { "Accept", "application/x-git-upload-pack-advertisement" } };
    auto response = must_answer(payload);

    EXPECT_EQ(response.status_code, 200);
    EXPECT_EQ(response.status_message, "OK");
    EXPECT_EQ(response.method, "GET");
    EXPECT_EQ(response.url, server().url("/git/repo.git/info/refs?service=git-upload-pack"));
    EXPECT_EQ(response.headers["content-type"], "application/x-git-upload-pack-advertisement");
    auto body = body_of(response);
    EXPECT_EQ(body, backend_directly("GET", "/repo.git/info/refs", "service=git-upload-pack", "", ""));
    // 0x1e is 30: the four length digits plus the 26 bytes of "# service=git-upload-pack\n".
    EXPECT_EQ(body.substr(0, 30), "001e# service=git-upload-pack\n");
    EXPECT_NE(body.find(m_head + " HEAD"), std::string::npos) << body;

    // git itself agrees that this server is a smart-HTTP remote.
    auto listed = run({ "git", "ls-remote", server().url("/git/repo.git") });
    EXPECT_NE(listed.find(m_head + "\trefs/heads/main"), std::string::npos) << listed;
}

TEST_F(GitServer, UploadPackRoundTripCarriesTheRequestAndPackBytesUnchanged)
{
    // A minimal fetch negotiation: one want line for the commit with the ofs-delta capability, a
    // flush packet "0000", then done, so the server answers in a single round.
    auto request = pkt_line("want " + m_head + " ofs-delta\n") + "0000" + pkt_line("done\n");
    GitHttpRequestPayload payload = get(server().url("/git/repo.git/git-upload-pack"));
    payload.method = "POST";
    payload.headers = Headers {
        { "Content-Type", "application/x-git-upload-pack-request" },
        { "Accept", "application/x-git-upload-pack-result" },
    };
    payload.body_base64 = base64::encode(request);
    auto response = must_answer(payload);

    EXPECT_EQ(response.status_code, 200);
    EXPECT_EQ(response.method, "POST");
    EXPECT_EQ(response.headers["content-type"], "application/x-git-upload-pack-result");
    auto body = body_of(response);
    EXPECT_EQ(body, backend_directly("POST", "/repo.git/git-upload-pack", "", "application/x-git-upload-pack-request", request));
    ASSERT_GE(body.size(), 12u);
    // With no have lines the server answers NAK, where 0008 is 4 + 4 bytes of "NAK\n". Since no
    // side-band capability was asked for, the pack follows directly.
    EXPECT_EQ(body.substr(0, 8), "0008NAK\n");
    EXPECT_EQ(body.substr(8, 4), "PACK");
}

// /redirect/N redirects to /redirect/N-1 until 0, which answers "done". From 10 that is exactly
// ten hops. From 11, ten hops reach /redirect/1, and its redirect would be the eleventh, so the
// error names /redirect/1.
TEST_F(GitServer, RedirectsAreFollowedUpToTenAndTheEleventhIsRejected)
{
    auto ten = must_answer(get(server().url("/redirect/10")));
    EXPECT_EQ(ten.status_code, 200);
    EXPECT_EQ(ten.url, server().url("/redirect/0"));
    EXPECT_EQ(body_of(ten), "done");

    auto eleven = git_http::git_http_request(get(server().url("/redirect/11")));
    ASSERT_TRUE(eleven.is_error());
    EXPECT_EQ(eleven.error(), "Git HTTP request failed: error following redirect for url (" + server().url("/redirect/1") + ")");
}

TEST_F(GitServer, RedirectToAnotherOriginDropsCredentialsAndCookiesButKeepsOtherFields)
{
    auto other = start_plain_server();
    std::map<std::string, std::string> const headers = {
        { "Authorization", "Basic dXNlcjpwYXNz" },
        { "Proxy-Authorization", "Basic cHJveHk6cGFzcw==" },
        { "Cookie", "session=secret" },
        { "X-Keep", "kept" },
    };

    // /to-port/P/echo redirects to /echo on port P; a different port is a different origin, so
    // credentials and cookies must not follow while other fields do.
    auto cross = get(server().url("/to-port/" + std::to_string(other.port()) + "/echo"));
    cross.headers = headers;
    auto response = must_answer(cross);
    EXPECT_EQ(response.url, other.url("/echo"));
    auto echo = echo_of(response);
    EXPECT_EQ(echo.values("x-keep"), std::vector<std::string> { "kept" });
    EXPECT_TRUE(echo.values("authorization").empty());
    EXPECT_TRUE(echo.values("proxy-authorization").empty());
    EXPECT_TRUE(echo.values("cookie").empty());

    // On the same origin the caller's fields travel on.
    auto same = get(server().url("/to-port/" + std::to_string(server().port()) + "/echo"));
    same.headers = headers;
    auto kept = echo_of(must_answer(same));
    EXPECT_EQ(kept.values("authorization"), std::vector<std::string> { "Basic dXNlcjpwYXNz" });
    EXPECT_EQ(kept.values("cookie"), std::vector<std::string> { "session=secret" });
}

TEST_F(GitServer, RedirectToANonHttpSchemeIsRefused)
{
    // /redirect-to?T redirects to T itself; each non-HTTP target is refused, and the error names
    // the target rather than the redirecting URL.
    for (std::string target : { "file:///etc/passwd", "ftp://127.0.0.1/x" }) {
        auto response = git_http::git_http_request(get(server().url("/redirect-to?" + target)));
        ASSERT_TRUE(response.is_error()) << target;
        EXPECT_EQ(response.error(), "Git HTTP request failed: error following redirect for url (" + target + ")");
    }
}

// An error status is still a successful exchange: the request resolves with the code, the server's
// reason phrase and its body.
TEST_F(GitServer, ServerErrorStatusesResolveWithTheirReasonPhrase)
{
    auto response = must_answer(get(server().url("/not-found")));
    EXPECT_EQ(response.status_code, 404);
    EXPECT_EQ(response.status_message, "Not Found");
    EXPECT_EQ(body_of(response), "no such thing");
}

TEST_F(GitServer, ResponseHeadersKeepTheLastAcceptableValuePerLowerCasedName)
{
    // /cookies sends two Set-Cookie fields and the later one wins; its empty body is written as
    // empty base64.
    auto cookies = must_answer(get(server().url("/cookies")));
    EXPECT_EQ(cookies.headers["set-cookie"], "second=2");
    EXPECT_EQ(cookies.body_base64, "");

    auto utf8 = must_answer(get(server().url("/utf8-header")));
    EXPECT_EQ(utf8.headers["x-ascii"], "plain");
    // A field whose value cannot be read as ASCII text is left out entirely rather than altered.
    EXPECT_FALSE(utf8.headers.contains("x-utf8"));
}

// `sent` is the method the server saw; `reported` is the method the answer reports. Trimming also
// removes Unicode whitespace such as the ideographic space. An empty method reports "" but sends
// GET. Text that is not a valid method token, like one containing a space or a non-ASCII letter
// after upper-casing, sends GET but reports the upper-cased text.
TEST_F(GitServer, MethodIsTrimmedAndUpperCasedAndAnUnparseableOneSendsGet)
{
    struct Case {
        std::optional<std::string> method;
        std::string sent;
        std::string reported;
    };
    Case const cases[] = {
        { std::nullopt, "GET", "GET" },
        { " post ", "POST", "POST" },
        { "\tpatch\u3000", "PATCH", "PATCH" },
        { "query", "QUERY", "QUERY" },
        { "delete", "DELETE", "DELETE" },
        { "", "GET", "" },
        { "bad method", "GET", "BAD METHOD" },
        { "stra\u00DFe", "STRASSE", "STRASSE" }, // full case mapping grows the text
        { "g\u00E9t", "GET", "G\u00C9T" },
    };
    for (auto const& row : cases) {
        auto payload = get(server().url("/echo"));
        payload.method = row.method;
        auto response = must_answer(payload);
        EXPECT_EQ(response.method, row.reported) << row.reported;
        EXPECT_EQ(echo_of(response).method, row.sent) << row.reported;
    }
}

TEST_F(GitServer, ClientDefaultsAreSentAndTheCallersFieldsReplaceThem)
{
    // Without caller fields the client sends its default Accept and User-Agent, does not ask for
    // compressed encodings, and keeps no cookies of its own.
    auto plain = echo_of(must_answer(get(server().url("/echo"))));
    EXPECT_EQ(plain.values("accept"), std::vector<std::string> { "*/*" });
    EXPECT_EQ(plain.values("user-agent"), std::vector<std::string> { "Korvane/0.1 (isomorphic-git; korvane-host)" });
    EXPECT_TRUE(plain.values("accept-encoding").empty());
    EXPECT_TRUE(plain.values("cookie").empty());

    auto payload = get(server().url("/echo"));
    // Each expectation below finds one value per name, so a caller's field replaces a default
    // instead of being sent beside it; an empty value is still sent, and UTF-8 bytes go out
    // unchanged.
    payload.headers = Headers { { "Accept", "application/x-git-receive-pack-result" }, { "User-Agent", "git/2.0" }, { "X-Empty", "" }, { "X-Utf8", "caf\u00E9" } };
    auto custom = echo_of(must_answer(payload));
    EXPECT_EQ(custom.values("accept"), std::vector<std::string> { "application/x-git-receive-pack-result" });
    EXPECT_EQ(custom.values("user-agent"), std::vector<std::string> { "git/2.0" });
    EXPECT_EQ(custom.values("x-empty"), std::vector<std::string> { "" });
    // Python reads header bytes as Latin-1.
    EXPECT_EQ(custom.values("x-utf8"), std::vector<std::string> { "caf\u00C3\u00A9" });
}

TEST_F(GitServer, BodyIsDecodedFromBase64AndSentWithoutAContentTypeOfOurOwn)
{
    auto payload = get(server().url("/echo"));
    payload.method = "POST";
    // The length is given explicitly because the literal contains a NUL, which would otherwise end
    // the string early.
    payload.body_base64 = base64::encode(std::string("\0\xFFpack", 6));
    auto echo = echo_of(must_answer(payload));
    EXPECT_EQ(echo.body, std::string("\0\xFFpack", 6));
    // The body length is declared, and the client adds neither a Content-Type nor an Expect field
    // of its own.
    EXPECT_EQ(echo.values("content-length"), std::vector<std::string> { "6" });
    EXPECT_TRUE(echo.values("content-type").empty());
    EXPECT_TRUE(echo.values("expect").empty());

    // An empty body on GET sends no Content-Length at all rather than a zero length.
    payload.body_base64 = "";
    payload.method = "GET";
    auto empty = echo_of(must_answer(payload));
    EXPECT_EQ(empty.body, "");
    EXPECT_TRUE(empty.values("content-length").empty());
}

// Header names and values and the body's base64 are all checked before connecting. Base64 decoding
// is strict: it rejects missing padding, spaces, nonzero bits left in the last symbol, a length
// that is not a multiple of four, '=' before the end, and the URL-safe alphabet's '-'.
TEST(GitHttpRequest, InvalidHeadersAndBodiesAreRejectedBeforeAnythingIsSent)
{
    struct Case {
        std::map<std::string, std::string> headers;
        std::optional<std::string> body_base64;
        std::string rejection;
    };
    Case const cases[] = {
        { { { "bad name", "x" } }, std::nullopt, "invalid HTTP header name" },
        { { { "", "x" } }, std::nullopt, "invalid HTTP header name" },
        { { { "X-A", "line\nbreak" } }, std::nullopt, "failed to parse header value" },
        { { { "X-A", "del\x7F" } }, std::nullopt, "failed to parse header value" },
        { {}, "aGVsbG8", "Invalid body base64: Invalid padding" },
        { {}, "aGVs bG8=", "Invalid body base64: Invalid symbol 32, offset 4." },
        { {}, "aGVsbG9=", "Invalid body base64: Invalid last symbol 57, offset 6." },
        { {}, "aGVsbG8hY", "Invalid body base64: Invalid input length: 9" },
        { {}, "aGVsbG8=aGVs", "Invalid body base64: Invalid symbol 61, offset 7." },
        { {}, "aGVsbG8-", "Invalid body base64: Invalid symbol 45, offset 7." },
    };
    for (auto const& row : cases) {
        // Nothing listens on port 9; a request that went out would fail differently.
        auto payload = get("http://127.0.0.1:9/");
        payload.headers = row.headers;
        payload.body_base64 = row.body_base64;
        auto response = git_http::git_http_request(payload);
        ASSERT_TRUE(response.is_error()) << row.rejection;
        EXPECT_EQ(response.error(), row.rejection);
    }
}

// Only http and https URLs get past request building; text that does not parse as a URL at all is
// rejected without a URL in the message.
TEST(GitHttpRequest, OnlyHttpAndHttpsUrlsAreAccepted)
{
    struct Case {
        std::string url;
        std::string rejection;
    };
    Case const cases[] = {
        { "ftp://127.0.0.1/repo", "Git HTTP request failed: builder error for url (ftp://127.0.0.1/repo)" },
        { "file:///etc/passwd", "Git HTTP request failed: builder error for url (file:///etc/passwd)" },
        { "not a url", "Git HTTP request failed: builder error" },
        { "http://", "Git HTTP request failed: builder error" },
    };
    for (auto const& row : cases) {
        auto response = git_http::git_http_request(get(row.url));
        ASSERT_TRUE(response.is_error()) << row.url;
        EXPECT_EQ(response.error(), row.rejection);
    }
}

TEST(GitHttpRequest, ConnectionFailuresAndTimeOutsNameTheFailedStep)
{
    // The port comes from a server that has already been stopped, so a connection to it is
    // refused.
    int port;
    {
        auto gone = start_plain_server();
        port = gone.port();
    }
    auto base = "http://127.0.0.1:" + std::to_string(port) + "/";
    auto refused = git_http::git_http_request(get(base));
    ASSERT_TRUE(refused.is_error());
    EXPECT_EQ(refused.error(), "Git HTTP request failed: error sending request for url (" + base + ")");

    auto server = start_plain_server();
    auto immediate = get(server.url("/echo"));
    // A zero timeout fails at the sending step, not at request building.
    immediate.timeout_ms = 0;
    auto zero = git_http::git_http_request(immediate);
    ASSERT_TRUE(zero.is_error());
    EXPECT_EQ(zero.error(), "Git HTTP request failed: error sending request for url (" + server.url("/echo") + ")");

    // /slow-head delays its status line by the given milliseconds, so the 300 ms timeout expires
    // while sending.
    auto slow_head = get(server.url("/slow-head?5000"));
    slow_head.timeout_ms = 300;
    auto head = git_http::git_http_request(slow_head);
    ASSERT_TRUE(head.is_error());
    EXPECT_EQ(head.error(), "Git HTTP request failed: error sending request for url (" + server.url("/slow-head?5000") + ")");

    // Here the head arrives in time but the body is delayed; the failure is reported as a
    // body-read error, showing the timeout also covers reading the body.
    auto slow_body = get(server.url("/slow-body?5000"));
    slow_body.timeout_ms = 300;
    auto body = git_http::git_http_request(slow_body);
    ASSERT_TRUE(body.is_error());
    EXPECT_EQ(body.error(), "Git HTTP body read failed: request or response body error for url (" + server.url("/slow-body?5000") + ")");
}

TEST(GitHttpRequest, UpperCaseHttpProxyAndNoProxyAreHonoured)
{
    auto origin = start_plain_server();
    auto proxy = start_plain_server();
    // The upper-case variable is set process-wide and unset at the end so later tests connect
    // directly.
    setenv("HTTP_PROXY", proxy.url("").c_str(), 1);
    auto payload = get(origin.url("/echo"));
    payload.headers = Headers { { "Proxy-Authorization", "Basic cHJveHk6cGFzcw==" } };
    auto via_proxy = echo_of(must_answer(payload));
    // A proxy sees the absolute URL as the request target.
    EXPECT_EQ(via_proxy.target, origin.url("/echo"));
    EXPECT_EQ(via_proxy.values("proxy-authorization"), std::vector<std::string> { "Basic cHJveHk6cGFzcw==" });

    // NO_PROXY matching the origin's host sends the same request straight to the origin, with an
    // origin-form target.
    setenv("NO_PROXY", "127.0.0.1", 1);
    auto direct = echo_of(must_answer(payload));
    EXPECT_EQ(direct.target, "/echo");
    // Credentials for a proxy are not handed to the origin.
    EXPECT_TRUE(direct.values("proxy-authorization").empty());
    unsetenv("HTTP_PROXY");
    unsetenv("NO_PROXY");
}

// The object form ignores unknown keys such as "extra" and reads null as absent. The array form is
// positional: url, method, headers, body_base64, timeout_ms. It must have exactly five elements.
TEST(GitHttpPayload, ReadsTheObjectAndTheFiveValueArrayForms)
{
    auto object = git_http::read_git_http_request_payload(json::Json::parse(R"({"url":"http://h/","method":null,"headers":{"A":"1"},"body_base64":"eA==","timeout_ms":5,"extra":true})"));
    ASSERT_TRUE(object.is_ok()) << object.error();
    EXPECT_EQ(object->url, "http://h/");
    EXPECT_EQ(object->method, std::nullopt);
    EXPECT_EQ(object->headers, (std::map<std::string, std::string> { { "A", "1" } }));
    EXPECT_EQ(object->body_base64, "eA==");
    EXPECT_EQ(object->timeout_ms, 5u);

    auto array = git_http::read_git_http_request_payload(json::Json::parse(R"(["http://h/","post",null,null,180000])"));
    ASSERT_TRUE(array.is_ok()) << array.error();
    EXPECT_EQ(array->method, "post");
    EXPECT_EQ(array->headers, std::nullopt);
    EXPECT_EQ(array->timeout_ms, 180000u);

    struct Case {
        char const* json;
        std::string message;
    };
    Case const cases[] = {
        { R"({"method":"GET"})", "missing field `url`" },
        { R"({"url":5})", "invalid type: integer `5`, expected a string" },
        { R"({"url":"u","headers":[]})", "invalid type: sequence, expected a map" },
        { R"({"url":"u","headers":{"a":1}})", "invalid type: integer `1`, expected a string" },
        { R"({"url":"u","timeout_ms":-1})", "invalid value: integer `-1`, expected u64" },
        { R"(["u",null,null,null])", "invalid length 4, expected struct GitHttpRequestPayload with 5 elements" },
        { R"("u")", "invalid type: string \"u\", expected struct GitHttpRequestPayload" },
    };
    for (auto const& row : cases) {
        auto result = git_http::read_git_http_request_payload(json::Json::parse(row.json));
        ASSERT_TRUE(result.is_error()) << row.json;
        EXPECT_EQ(result.error(), row.message) << row.json;
    }
}

TEST(GitHttpPayload, AnswerIsWrittenWithItsKeysInOrder)
{
    // Fields are written in declaration order, and header names come out sorted, so content-type
    // precedes x-b.
    GitHttpResponsePayload response { "http://h/", "GET", 404, "Not Found", { { "x-b", "2" }, { "content-type", "text/plain" } }, "" };
    EXPECT_EQ(json::to_compact_text(git_http::to_json(response)),
        R"({"url":"http://h/","method":"GET","status_code":404,"status_message":"Not Found","headers":{"content-type":"text/plain","x-b":"2"},"body_base64":""})");
}

// `to_compact_text` must produce byte for byte the text the JSON library gives, including escapes,
// non-UTF-8 bytes and bodies that are not base64.
TEST(GitHttpPayload, AnswerTextIsTheJsonLibrarysText)
{
    struct Case {
        char const* note;
        GitHttpResponsePayload response;
    };
    Case const cases[] = {
        { "no body", { "http://h/", "GET", 404, "Not Found", { { "x-b", "2" }, { "content-type", "text/plain" } }, "" } },
        { "a body", { "http://h/r.git/git-upload-pack", "POST", 200, "OK", { { "content-type", "application/x-git-upload-pack-result" } }, "UEFDSwAAAAI+/w==" } },
        { "texts to escape", { "http://h/a\"b\\c\u00e9\x01", "G\tET", 599, "", { { "x-\"q", "v\\1" } }, "Zm9v" } },
        { "text that is not UTF-8", { "http://h/\xff", "GET", 200, "OK", {}, "Zg==" } },
        { "a body that is not base64", { "http://h/", "GET", 200, "OK", {}, "a\"b\\c\n" } },
    };
    for (auto const& row : cases)
        EXPECT_EQ(git_http::to_compact_text(row.response), json::to_compact_text(git_http::to_json(row.response))) << row.note;
    // A byte that JSON escapes, or one it leaves as it is, at every place
    // within the words the body is checked in.
    for (std::string odd : { "\"", "\\", "\n", "\x1f", "\x7f", "\xc3\xa9", "\xff", " " }) {
        // The body is 24 characters long; each odd byte replaces one character at every position
        // in turn, so it falls at each offset within the words the body is examined in.
        for (size_t at = 0; at < 24; ++at) {
            GitHttpResponsePayload response { "http://h/", "GET", 200, "OK", {}, "QUJDQUJDQUJDQUJDQUJDQUJD" };
            response.body_base64.replace(at, 1, odd);
            EXPECT_EQ(git_http::to_compact_text(response), json::to_compact_text(git_http::to_json(response))) << "byte " << int(static_cast<unsigned char>(odd[0])) << " at " << at;
        }
    }
}
