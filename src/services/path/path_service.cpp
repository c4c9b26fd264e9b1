/*
 * Registers the plugin:path commands. Each one is a lambda that reads its arguments from a JSON
 * object, works out a path and returns it as JSON text. add() wraps each body so that an error
 * Result becomes a rejected reply and a value becomes its compact JSON. It also passes the command
 * name into the body for error messages. The argument helpers fail with uniform "invalid args"
 * texts. Only resolve and resolve_directory consult the system; every other command works on the
 * text alone.
 */
#include "services/path/path_service.h"

#include "calls/service_registry.h"
#include "services/path/base_directories.h"

#include <filesystem>
#include <unistd.h>

namespace korvane::services::path {

namespace {

namespace fs = std::filesystem;
using json::Json;

Result<std::string> text_argument(Json const& arguments, char const* command, char const* key)
{
    // Arguments that are not an object fail the same way as a missing key.
    if (!arguments.is_object() || !arguments.contains(key) || !arguments[key].is_string())
        return Err { std::string("invalid args `") + key + "` for command `" + command + "`: missing or not a string" };
    return arguments[key].get<std::string>();
}

Result<std::vector<std::string>> paths_argument(Json const& arguments, char const* command)
{
    if (!arguments.is_object() || !arguments.contains("paths") || !arguments["paths"].is_array())
        return Err { std::string("invalid args `paths` for command `") + command + "`: missing or not a list" };
    std::vector<std::string> paths;
    for (auto const& item : arguments["paths"]) {
        // One non-string entry rejects the whole list; an empty list is accepted and joins to
        // nothing.
        if (!item.is_string())
            return Err { std::string("invalid args `paths` for command `") + command + "`: every entry must be a string" };
        paths.push_back(item.get<std::string>());
    }
    return paths;
}

// Lexical normalisation without a trailing separator ("a/b/" → "a/b"), "." for nothing.
std::string normalized(fs::path const& path)
{
    auto text = path.lexically_normal().string();
    // lexically_normal keeps a trailing separator ("a/b/" stays "a/b/"), which this strips; the
    // size check keeps a lone "/" intact.
    while (text.size() > 1 && text.ends_with('/'))
        text.pop_back();
    // An empty path normalises to empty text, which is reported as ".".
    return text.empty() ? "." : text;
}

fs::path joined(std::vector<std::string> const& parts)
{
    fs::path result;
    // operator/= replaces the result when a part is absolute, so ["a", "/b", "c"] joins to /b/c.
    for (auto const& part : parts)
        result /= part;
    return result;
}

void answer(Invocation const& invocation, Result<Json> const& value)
{
    if (value.is_error())
        invocation.reply(Reply::reject(value.error()));
    else
        invocation.reply(Reply::resolve(json::to_compact_text(value.value())));
}

template<typename Body>
void add(char const* name, Body body)
{
    // The lambda copies the name pointer, which stays valid because every call to add passes a
    // string literal.
    register_command(std::string("plugin:path|") + name, [name, body](Invocation invocation) {
        answer(invocation, body(invocation.arguments, name));
    });
}

}

void register_path_service()
{
    add("resolve_directory", [](Json const& arguments, char const* command) -> Result<Json> {
        auto directory = TRY(text_argument(arguments, command, "directory"));
        auto folder = TRY(resolve_base_directory(directory));
        // A missing or non-string path leaves the folder itself as the answer.
        if (arguments.contains("path") && arguments["path"].is_string()) {
            fs::path below = arguments["path"].get<std::string>();
            // The path names something inside the folder, never beside it.
            if (below.is_absolute())
                return Err { "invalid args `path` for command `resolve_directory`: the path must be relative" };
            folder /= below;
        }
        return Json(normalized(folder));
    });
    add("resolve", [](Json const& arguments, char const* command) -> Result<Json> {
        auto parts = TRY(paths_argument(arguments, command));
        std::error_code error;
        // If current_path fails it returns an empty path, so the joined parts are then normalised
        // as given.
        auto base = fs::current_path(error);
        return Json(normalized(base / joined(parts)));
    });
    add("join", [](Json const& arguments, char const* command) -> Result<Json> {
        auto parts = TRY(paths_argument(arguments, command));
        return Json(normalized(joined(parts)));
    });
    add("normalize", [](Json const& arguments, char const* command) -> Result<Json> {
        auto path = TRY(text_argument(arguments, command, "path"));
        return Json(path.empty() ? std::string(".") : normalized(path));
    });
    add("dirname", [](Json const& arguments, char const* command) -> Result<Json> {
        auto path = TRY(text_argument(arguments, command, "path"));
        fs::path trimmed = normalized(path);
        // A bare name such as "a" has no parent, and "/" is its own root, so both are errors; "/a"
        // gives "/".
        if (!trimmed.has_parent_path() || trimmed == trimmed.root_path())
            return Err { std::string("the path has no parent folder") };
        return Json(trimmed.parent_path().string());
    });
    add("basename", [](Json const& arguments, char const* command) -> Result<Json> {
        auto path = TRY(text_argument(arguments, command, "path"));
        // Normalising first means "a/b/" gives "b"; "/" yields an empty name, and "." and ".." are
        // refused as names.
        auto name = fs::path(normalized(path)).filename().string();
        if (name.empty() || name == "." || name == "..")
            return Err { std::string("the path has no file name") };
        if (arguments.contains("ext") && arguments["ext"].is_string()) {
            auto ext = arguments["ext"].get<std::string>();
            // The suffix is cut only when something remains: "a.txt" with ext ".txt" gives "a",
            // but ".txt" with the same ext stays ".txt".
            if (!ext.empty() && name.size() > ext.size() && name.ends_with(ext))
                name.resize(name.size() - ext.size());
        }
        return Json(name);
    });
    add("extname", [](Json const& arguments, char const* command) -> Result<Json> {
        auto path = TRY(text_argument(arguments, command, "path"));
        // The std extension includes the dot, which is dropped below, so "a.tar.gz" gives "gz"; a
        // dotfile such as ".bashrc" has no extension and fails.
        auto extension = fs::path(normalized(path)).extension().string();
        if (extension.empty())
            return Err { std::string("the path has no extension") };
        return Json(extension.substr(1));
    });
    add("is_absolute", [](Json const& arguments, char const* command) -> Result<Json> {
        auto path = TRY(text_argument(arguments, command, "path"));
        // This checks the raw text rather than the normalised one, so only a leading '/' makes a
        // path absolute.
        return Json(fs::path(path).is_absolute());
    });
}

}
