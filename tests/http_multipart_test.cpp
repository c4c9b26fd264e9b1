#include "fixtures/http_test_helpers.h"
#include "http/multipart.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::http {
namespace {

using testing::echo_of;
using testing::escape;
using testing::next_trace;
using testing::request;
using testing::Servers;

namespace fs = std::filesystem;

FormDataPart text_part(std::string key, std::optional<std::string> value, std::string type = "text")
{
    return { std::move(key), std::move(type), std::move(value), std::nullopt, true };
}

FormDataPart file_part(std::string key, std::optional<std::string> path)
{
    return { std::move(key), "file", std::nullopt, std::move(path), true };
}

// A folder of its own under the test's temporary HOME.
struct Folder {
    Folder()
        : path(fs::path(std::getenv("HOME")) / ("form-" + std::to_string(::getpid())))
    {
        fs::create_directories(path);
    }
    ~Folder() { fs::remove_all(path); }
    std::string write(std::string const& name, std::string const& content) const
    {
        std::ofstream(path / name, std::ios::binary) << content;
        return (path / name).string();
    }
    fs::path path;
};

// The host installs the file-system scope's open (its refusals are tested
// against the real program); these cases read any path the system lets them.
Result<int, OpenRefusal> open_any_regular_file(std::string const& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return Err { OpenRefusal { OpenRefusal::Reason::NotFound, errno } };
    if (!S_ISREG(status.st_mode))
        return Err { OpenRefusal { OpenRefusal::Reason::Unreadable, S_ISDIR(status.st_mode) ? EISDIR : EINVAL } };
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return Err { OpenRefusal { OpenRefusal::Reason::Unreadable, errno } };
    return fd;
}

struct AnyFileOpener {
    AnyFileOpener() { set_file_part_opener(open_any_regular_file); }
    ~AnyFileOpener() { set_file_part_opener(nullptr); }
};

HttpRequestPayload form_request(std::string url, std::optional<std::vector<FormDataPart>> parts)
{
    auto payload = request("POST", std::move(url));
    payload.body_type = "form-data";
    payload.form_data = std::move(parts);
    return payload;
}

TEST(HttpMultipart, the_body_holds_each_enabled_row_in_order)
{
    AnyFileOpener opener;
    Servers servers;
    Folder folder;
    auto first = folder.write("one.txt", "first file\r\n");
    auto second = folder.write("two.PNG", std::string("\x89PNG\0", 5));
    auto bare = folder.write("noext", "x");
    auto quoted = folder.write("say \"hi\".json", "{}");
    auto disabled = text_part("off", "never");
    disabled.enabled = false;

    auto payload = form_request(servers.url("/echo"), std::vector<FormDataPart> {
        text_part("title", "caf\xC3\xA9"),
        disabled,
        text_part("   ", "blank key is dropped"),
        text_part("  spaced  ", "kept with its blanks"),
        text_part("absent", std::nullopt),
        text_part("File", "a text part: the type is case-sensitive", "File"),
        file_part("docs", first),
        file_part("docs", second),
        file_part("bare", bare),
        file_part("quoted", quoted),
        text_part("na\"me/%\xC3\xA9", "v"),
    });
    // The caller's Content-Type would lose the boundary, so it never goes out.
    payload.headers = { { "Content-Type", "text/plain", true } };
    payload.body = "ignored for a form";
    auto response = execute_request(payload);
    ASSERT_EQ(response.status, 200) << response.error.value_or("");
    auto echo = echo_of(response);
    ASSERT_EQ(echo.count("content-type"), 1u);
    auto type = *echo.header("content-type");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(type, match, std::regex("multipart/form-data; boundary=([0-9a-f]{16}-[0-9a-f]{16}-[0-9a-f]{16}-[0-9a-f]{16})"))) << type;
    std::string b = "--" + match[1].str();
    auto expected = b + "\r\nContent-Disposition: form-data; name=\"title\"\r\n\r\ncaf\xC3\xA9\r\n"
        + b + "\r\nContent-Disposition: form-data; name*=utf-8''%20%20spaced%20%20\r\n\r\nkept with its blanks\r\n"
        + b + "\r\nContent-Disposition: form-data; name=\"absent\"\r\n\r\n\r\n"
        + b + "\r\nContent-Disposition: form-data; name=\"File\"\r\n\r\na text part: the type is case-sensitive\r\n"
        + b + "\r\nContent-Disposition: form-data; name=\"docs\"; filename=\"one.txt\"\r\nContent-Type: text/plain\r\n\r\nfirst file\r\n\r\n"
        + b + "\r\nContent-Disposition: form-data; name=\"docs\"; filename=\"two.PNG\"\r\nContent-Type: image/png\r\n\r\n" + std::string("\x89PNG\0", 5) + "\r\n"
        + b + "\r\nContent-Disposition: form-data; name=\"bare\"; filename=\"noext\"\r\nContent-Type: application/octet-stream\r\n\r\nx\r\n"
        + b + "\r\nContent-Disposition: form-data; name=\"quoted\"; filename=\"say \\\"hi\\\".json\"\r\nContent-Type: application/json\r\n\r\n{}\r\n"
        + b + "\r\nContent-Disposition: form-data; name*=utf-8''na%22me%2F%25%C3%A9\r\n\r\nv\r\n"
        + b + "--\r\n";
    EXPECT_EQ(echo.body, expected);
    EXPECT_EQ(echo.header("content-length"), std::to_string(expected.size()));
}

TEST(HttpMultipart, rows_that_cannot_be_sent_fail_before_anything_goes_out)
{
    auto opener = std::make_unique<AnyFileOpener>();
    Servers servers;
    Folder folder;
    auto fifo = (folder.path / "pipe").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    auto good = folder.write("good.txt", "g");
    auto missing = (folder.path / "missing.txt").string();
    auto directory = folder.path.string();
    struct Case {
        char const* note;
        std::optional<std::vector<FormDataPart>> parts;
        std::string error;
    };
    Case const cases[] = {
        { "a file row without a path", std::vector { file_part("up", std::nullopt) }, "Form field \"up\" is missing a file path" },
        { "a file row with a blank path", std::vector { file_part("up", "   ") }, "Form field \"up\" is missing a file path" },
        { "a missing file", std::vector { file_part("up", good), file_part("up", missing) }, "File not found: " + missing },
        { "a NUL in the path", std::vector { file_part("up", good + std::string("\0x", 2)) }, "File not found: " + good + std::string("\0x", 2) },
        { "a directory", std::vector { file_part("up", directory) }, "Failed to read file " + directory + ": Is a directory (os error 21)" },
        // Opening a FIFO would wait for a writer forever.
        { "a FIFO", std::vector { file_part("up", fifo) }, "Failed to read file " + fifo + ": Invalid argument (os error 22)" },
        { "a device", std::vector { file_part("up", "/dev/zero") }, "Failed to read file /dev/zero: Invalid argument (os error 22)" },
    };
    auto check = [&](Case const& row) {
        auto response = execute_request(form_request(servers.url("/echo?trace=1"), row.parts));
        EXPECT_EQ(response.status_text, "Form Data Error") << row.note;
        EXPECT_EQ(response.error, row.error) << row.note;
        EXPECT_FALSE(response.request_method) << row.note;
        EXPECT_TRUE(response.set_cookies.empty()) << row.note;
    };
    for (auto const& row : cases)
        check(row);
    // With no opener installed, no file is read at all.
    opener.reset();
    check({ "no opener installed", std::vector { file_part("up", good) }, "forbidden path: " + good });
    // Nothing reached the server: the next traced request is this one.
    execute_request(request("GET", servers.url("/echo?trace=1&marker")));
    EXPECT_EQ(next_trace(servers).path, "/echo?trace=1&marker");
}

TEST(HttpMultipart, a_form_without_an_enabled_row_goes_out_as_an_empty_form)
{
    Servers servers;
    auto disabled = text_part("a", "1");
    disabled.enabled = false;
    std::optional<std::vector<FormDataPart>> const forms[] = { std::nullopt, std::vector { disabled }, std::vector { text_part(" \t", "1"), text_part("", "2") } };
    for (auto const& parts : forms) {
        auto response = execute_request(form_request(servers.url("/echo"), parts));
        ASSERT_EQ(response.status, 200) << response.error.value_or("");
        auto echo = echo_of(response);
        std::smatch match;
        auto type = echo.header("content-type").value_or("");
        ASSERT_TRUE(std::regex_match(type, match, std::regex("multipart/form-data; boundary=(.+)"))) << type;
        EXPECT_EQ(echo.body, "--" + match[1].str() + "--\r\n");
    }
}

TEST(HttpMultipart, a_redirect_that_keeps_the_method_repeats_it_without_the_form)
{
    Servers servers;
    auto payload = form_request(servers.url("/status/307?trace=1&location=" + escape("/echo?trace=1")), std::vector { text_part("a", "1") });
    auto response = execute_request(payload);
    ASSERT_EQ(response.status, 200) << response.error.value_or("");
    EXPECT_NE(next_trace(servers).body.find("name=\"a\""), std::string::npos);
    auto second = next_trace(servers);
    EXPECT_EQ(second.method, "POST");
    EXPECT_EQ(second.body, "");
    EXPECT_FALSE(second.header("content-type"));
}

TEST(HttpMultipart, every_form_gets_a_fresh_boundary)
{
    auto first = make_boundary();
    auto second = make_boundary();
    EXPECT_EQ(first.size(), 67u);
    EXPECT_TRUE(std::regex_match(first, std::regex("([0-9a-f]{16}-){3}[0-9a-f]{16}")));
    EXPECT_NE(first, second);
}

TEST(HttpMultipart, file_names_escape_quotes_backslashes_and_line_breaks)
{
    MultipartPart part { "f", "", "a\\b\"c\rd\ne", "text/plain" };
    EXPECT_EQ(content_disposition(part), "Content-Disposition: form-data; name=\"f\"; filename=\"a\\\\b\\\"c\\\rd\\\ne\"");
    part = { "tab\there{}`<>?#", "", std::nullopt, std::nullopt };
    EXPECT_EQ(content_disposition(part), "Content-Disposition: form-data; name*=utf-8''tab%09here%7B%7D%60%3C%3E%3F%23");
}

}
}
