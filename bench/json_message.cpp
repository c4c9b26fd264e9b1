// The host's parse of a message from the page (bounded builder over the
// event parser) beside nlohmann::json::parse of the same text, the library's
// own tree builder with no bound.
#include "support/json/message.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A write of an exported collection: one long string full of escaped quotes
// and line breaks, as the page sends a file's text.
std::string long_string_message(std::size_t bytes)
{
    std::string data;
    data.reserve(bytes + 64);
    std::size_t index = 0;
    while (data.size() < bytes) {
        data += R"(    {\n      \"name\": \"request )" + std::to_string(index++) + R"(\",\n      \"url\": \"https://api.example.com/v1/items?page=2&size=50\",\n      \"note\": \"caf\u00e9 \u2014 d\u00e9j\u00e0 vu\"\n    },\n)";
    }
    return R"({"cmd":"plugin:fs|write_text_file","args":{"path":"/tmp/export.json","data":")" + data + R"("},"window":"main"})";
}

// A call carrying many small records: keys, numbers, short strings, nesting.
std::string many_records_message(std::size_t records)
{
    std::string rows;
    for (std::size_t index = 0; index < records; ++index) {
        if (index != 0)
            rows += ',';
        rows += R"({"id":)" + std::to_string(index) + R"(,"name":"row )" + std::to_string(index) + R"(","score":)" + std::to_string(index * 0.25)
            + R"(,"tags":["a","b"],"done":)" + (index % 2 ? "true" : "false") + R"(,"parent":null})";
    }
    return R"({"cmd":"plugin:sql|execute","args":{"db":"korvane.db","values":[)" + rows + R"(]},"window":"main"})";
}

double median_ms(int runs, std::function<void()> const& work)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        auto start = Clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void compare(char const* name, std::string const& text, int runs)
{
    auto ours = median_ms(runs, [&] {
        auto message = korvane::json::parse_message(text);
        if (!message.members.is_object())
            std::abort();
    });
    auto library = median_ms(runs, [&] {
        auto tree = nlohmann::json::parse(text);
        if (!tree.is_object())
            std::abort();
    });
    std::printf("%-14s %8.1f MB  host %8.2f ms  nlohmann::json::parse %8.2f ms  ratio %.2f\n", name, static_cast<double>(text.size()) / 1e6, ours,
        library, ours / library);
}

}

int main(int argc, char** argv)
{
    int runs = argc > 1 ? std::atoi(argv[1]) : 15;
    compare("long string", long_string_message(15 << 20), runs);
    compare("many records", many_records_message(100'000), runs);
    return 0;
}
