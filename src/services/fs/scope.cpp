/*
 * Decides which absolute paths the file-system commands may touch. resolve_existing_part walks a
 * path as the kernel would, following every link in the part that exists and appending the rest as
 * text. check_path and check_path_for_change compare the result with the scope roots, which are
 * re-read on each check, and with the admissions added by admit_resolved_path. Options and
 * admissions live in one process-wide ScopeState behind its mutex. For a change, a match counts
 * only when no link was followed at or below the admitting folder.
 */
#include "services/fs/scope.h"

#include "services/fs/errors.h"

#include <glib.h>

#include <cerrno>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace korvane::services::fs {

namespace {

struct Admission {
    std::string path;
    Recursion recursion;
    // A picked file admits itself only, whatever the recursion.
    bool is_folder;
};

struct ScopeState {
    std::mutex mutex;
    FsServiceOptions options;
    std::vector<Admission> admissions;
};

ScopeState& scope_state()
{
    // Created once, thread-safely, on first use, and shared by every caller in the process.
    static ScopeState instance;
    return instance;
}

std::vector<std::string> split_segments(std::string_view path)
{
    std::vector<std::string> segments;
    size_t start = 0;
    // Empty segments are dropped, so "/a//b/" gives "a" and "b"; the loop runs until start passes
    // the end, so a final segment without a trailing slash is taken too.
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > start)
            segments.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return segments;
}

std::string parent_of(std::string const& path)
{
    auto slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string join(std::string const& folder, std::string const& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

std::optional<std::string> environment_path(char const* name)
{
    char const* value = std::getenv(name);
    // An unset or relative value is ignored and the GLib default is used instead.
    if (!value || value[0] != '/')
        return {};
    return std::string(value);
}

// Read on every check rather than cached, so a changed HOME or TMPDIR (tests
// point them at temporary folders) takes effect at once.
std::string home_folder()
{
    if (auto home = environment_path("HOME"))
        return *home;
    return g_get_home_dir();
}

std::string temporary_folder()
{
    if (auto folder = environment_path("TMPDIR"))
        return *folder;
    return g_get_tmp_dir();
}

// The documents, desktop and downloads folders as user-dirs.dirs names them
// (the format GLib and xdg-user-dirs share: KEY="$HOME/rest" or KEY="/abs").
struct UserFolders {
    std::optional<std::string> documents;
    std::optional<std::string> desktop;
    std::optional<std::string> downloads;
};

std::optional<std::string> parse_user_dir_value(std::string_view value, std::string const& home)
{
    // Accepts only a quoted value starting with $HOME or a slash: with home "/home/u", the text
    // "$HOME/Docs" gives "/home/u/Docs". A backslash takes the next byte literally, and a value
    // with no closing quote is rejected.
    if (value.size() < 2 || value.front() != '"')
        return {};
    value.remove_prefix(1);
    std::string result;
    if (value.starts_with("$HOME")) {
        result = home;
        value.remove_prefix(5);
    } else if (!value.starts_with("/")) {
        return {};
    }
    for (size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        if (c == '"')
            return result;
        if (c == '\\' && i + 1 < value.size())
            c = value[++i];
        result.push_back(c);
    }
    return {};
}

UserFolders user_folders(std::string const& home)
{
    UserFolders folders;
    std::string config = environment_path("XDG_CONFIG_HOME").value_or(home + "/.config");
    // A missing file leaves the stream failed, so the loop reads nothing.
    std::ifstream file(config + "/user-dirs.dirs");
    std::string line;
    while (std::getline(file, line)) {
        auto first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;
        auto equals = line.find('=', first);
        if (equals == std::string::npos)
            continue;
        auto key = line.substr(first, equals - first);
        auto value = parse_user_dir_value(std::string_view(line).substr(equals + 1), home);
        if (!value)
            continue;
        if (key == "XDG_DOCUMENTS_DIR")
            folders.documents = value;
        else if (key == "XDG_DESKTOP_DIR")
            folders.desktop = value;
        else if (key == "XDG_DOWNLOAD_DIR")
            folders.downloads = value;
    }
    // GLib keeps ~/Desktop as the desktop folder when none is configured.
    if (!folders.desktop)
        folders.desktop = home + "/Desktop";
    return folders;
}

// The five folders of the scope ($HOME, $DOCUMENT, $DESKTOP, $DOWNLOAD,
// $TEMP), each admitting itself and everything below it.
std::vector<std::string> scope_roots()
{
    auto home = home_folder();
    auto folders = user_folders(home);
    std::vector<std::string> roots { home, temporary_folder() };
    for (auto const& folder : { folders.documents, folders.desktop, folders.downloads }) {
        if (folder)
            roots.push_back(*folder);
    }
    std::vector<std::string> resolved;
    for (auto const& root : roots) {
        // Roots are compared with resolved paths, so they are resolved with links followed too; a
        // root whose resolution fails, such as through a link loop, is left out.
        auto real = resolve_existing_part(root, FinalLink::Follow);
        if (real.is_ok())
            resolved.push_back(real.release_value());
    }
    return resolved;
}

enum class Depth {
    DirectEntries,
    Any,
};

// `root` itself, or (as "root/**" or "root/*" would) a path below it.
bool is_at_or_below(std::string const& path, std::string const& root, Depth depth, bool require_literal_leading_dot)
{
    if (path == root)
        return true;
    // The slash keeps "/home/u" from covering "/home/u2"; the root folder already ends in one.
    std::string prefix = root == "/" ? "/" : root + "/";
    if (!path.starts_with(prefix))
        return false;
    auto rest = std::string_view(path).substr(prefix.size());
    // With root "/a", "/a/b" is a direct entry but "/a/b/c" is not.
    if (depth == Depth::DirectEntries && rest.find('/') != std::string_view::npos)
        return false;
    if (require_literal_leading_dot) {
        for (auto const& segment : split_segments(rest)) {
            if (segment.starts_with("."))
                return false;
        }
    }
    return true;
}

}

Result<std::string> resolve_existing_part(std::string_view absolute_path, FinalLink final_link, std::vector<std::string>* link_folders)
{
    auto segments = split_segments(absolute_path);
    std::deque<std::string> pending(segments.begin(), segments.end());
    // Holds no link, no "." and no ".." at every step, and starts at the root because the path is
    // absolute.
    std::string resolved = "/";
    // How many trailing components of `resolved` lie below a missing entry.
    size_t missing_depth = 0;
    int links_followed = 0;
    while (!pending.empty()) {
        auto segment = std::move(pending.front());
        pending.pop_front();
        if (segment == ".")
            continue;
        if (segment == "..") {
            // `resolved` holds no link, so its parent is the real parent.
            resolved = parent_of(resolved);
            if (missing_depth > 0)
                --missing_depth;
            continue;
        }
        auto candidate = join(resolved, segment);
        // Below a missing entry nothing is looked up; a later ".." only lowers the depth, and once
        // it reaches zero the lookups resume.
        if (missing_depth > 0) {
            resolved = std::move(candidate);
            ++missing_depth;
            continue;
        }
        struct stat info {};
        // lstat sees a link itself; any failure, EACCES included, is treated as a missing entry.
        if (lstat(candidate.c_str(), &info) != 0) {
            // Nothing below a missing (or unreadable) entry exists to be resolved.
            missing_depth = 1;
            resolved = std::move(candidate);
            continue;
        }
        bool is_last = pending.empty();
        // With Keep, a link as the last component stays a plain name, for commands that act on the
        // link.
        if (!S_ISLNK(info.st_mode) || (is_last && final_link == FinalLink::Keep)) {
            resolved = std::move(candidate);
            continue;
        }
        // More than 40 links followed in one resolution fail with ELOOP.
        if (++links_followed > 40)
            return Err { errno_text(ELOOP) };
        // The already resolved folder holding the link is what check_path_for_change compares with
        // the admitting folders.
        if (link_folders)
            link_folders->push_back(resolved);
        // Sized from the link's st_size, or 256 bytes where that is 0, plus one; readlink writes
        // no NUL, and its returned length sets the final size.
        std::string target(static_cast<size_t>(info.st_size > 0 ? info.st_size : 256) + 1, '\0');
        auto length = readlink(candidate.c_str(), target.data(), target.size());
        if (length < 0)
            return Err { errno_text(errno) };
        target.resize(static_cast<size_t>(length));
        // An absolute target restarts at the root; a relative one continues from the folder
        // holding the link, which resolved still names.
        if (target.starts_with("/"))
            resolved.assign(1, '/');
        // The target's own `..` steps are taken from the folder holding the link.
        auto target_segments = split_segments(target);
        // The target's segments go before the remaining ones: resolving "/a/l/x" where "/a/l"
        // points to "../b" passes through "/a", then "/", "/b" and "/b/x".
        pending.insert(pending.begin(), target_segments.begin(), target_segments.end());
    }
    return resolved;
}

namespace {

enum class Admitted {
    No,
    // Admitted, but only by folders that a link below them led into.
    ThroughLink,
    Yes,
};

// Whether a link was followed in `folder` or below it.
bool has_link_at_or_below(std::vector<std::string> const& link_folders, std::string const& folder)
{
    for (auto const& held : link_folders) {
        // A link in the folder itself or in any folder below it counts; the added slash keeps "/a"
        // from matching "/ab".
        if (held == folder || held.starts_with(folder == "/" ? "/" : folder + "/"))
            return true;
    }
    return false;
}

Admitted admission_of(std::string const& resolved, std::vector<std::string> const& link_folders)
{
    FsServiceOptions options;
    std::vector<Admission> admissions;
    {
        auto& state = scope_state();
        std::lock_guard lock(state.mutex);
        options = state.options;
        admissions = state.admissions;
    }
    auto result = Admitted::No;
    // One admitting folder with no link at or below it makes the result Yes for good; ThroughLink
    // never replaces Yes.
    auto admit_by = [&](std::string const& folder) {
        if (!has_link_at_or_below(link_folders, folder))
            result = Admitted::Yes;
        else if (result == Admitted::No)
            result = Admitted::ThroughLink;
    };
    for (auto const& root : scope_roots()) {
        if (is_at_or_below(resolved, root, Depth::Any, options.require_literal_leading_dot))
            admit_by(root);
    }
    for (auto const& admission : admissions) {
        if (!admission.is_folder) {
            if (resolved == admission.path)
                admit_by(admission.path);
            continue;
        }
        auto depth = admission.recursion == Recursion::Yes ? Depth::Any : Depth::DirectEntries;
        if (is_at_or_below(resolved, admission.path, depth, options.require_literal_leading_dot))
            admit_by(admission.path);
    }
    return result;
}

Status<> check_given_form(std::string const& given)
{
    if (given.find('\0') != std::string::npos)
        return Err { std::string("invalid path: it contains a NUL byte") };
    if (!given.starts_with("/"))
        return Err { "invalid path: not an absolute path: " + given };
    return Empty {};
}

}

bool is_in_scope(std::string const& resolved)
{
    // No link folders are passed, so every match counts and links are not judged here.
    return admission_of(resolved, {}) != Admitted::No;
}

Result<CheckedPath> check_path(std::string const& given, FinalLink final_link)
{
    TRY(check_given_form(given));
    auto resolved = resolve_existing_part(given, final_link);
    if (resolved.is_error())
        return Err { resolved.release_error() };
    if (!is_in_scope(resolved.value()))
        return Err { "forbidden path: " + given };
    return CheckedPath { given, resolved.release_value() };
}

Result<CheckedPath> check_path_for_change(std::string const& given)
{
    TRY(check_given_form(given));
    std::vector<std::string> link_folders;
    // The last link is kept, so a change acts on the link itself, and the links followed before it
    // are collected for the admission check.
    auto resolved = resolve_existing_part(given, FinalLink::Keep, &link_folders);
    if (resolved.is_error())
        return Err { resolved.release_error() };
    switch (admission_of(resolved.value(), link_folders)) {
    case Admitted::No:
        return Err { "forbidden path: " + given };
    case Admitted::ThroughLink:
        return Err { link_refusal(given) };
    case Admitted::Yes:
        break;
    }
    return CheckedPath { given, resolved.release_value() };
}

std::string link_refusal(std::string const& given)
{
    return "ELOOP: refused to write through a symbolic link: " + given;
}

void set_scope_options(FsServiceOptions options)
{
    auto& state = scope_state();
    std::lock_guard lock(state.mutex);
    state.options = options;
}

void admit_resolved_path(std::string const& path, Recursion recursion)
{
    struct stat info {};
    // stat follows links, and a path that cannot be stat'ed or is not a folder is admitted as a
    // file, matching only itself.
    bool is_folder = stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    auto& state = scope_state();
    std::lock_guard lock(state.mutex);
    state.admissions.push_back({ path, recursion, is_folder });
}

}
