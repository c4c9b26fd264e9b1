/*
 * Runs the URL standard's basic parser as one state machine over a string of code points. The raw
 * bytes are first trimmed of leading and trailing C0 controls and spaces, then decoded from UTF-8
 * with tab and newline dropped. The loop reads one code point per step, and a state that must look
 * at the current code point again steps the pointer back before switching. Hosts go through
 * parse_host and paths through shorten_path and the dot-segment tests; the other components are
 * percent-encoded as they are read, and errors end the parse at once with an Err.
 */
#include "support/url/parser.h"

#include "support/text/ascii.h"
#include "support/text/utf8.h"
#include "support/url/percent_encoding.h"

#include <limits>
#include <string>

namespace korvane::url {

namespace {

using text::is_ascii_alpha;
using text::is_ascii_alphanumeric;
using text::is_ascii_digit;
using text::to_ascii_lowercase;

// Outside the code point range, so at() can signal the end through the same char32_t it uses for
// characters.
constexpr char32_t end_of_input = 0xFFFFFFFF;

constexpr char const* empty_host_error = "empty host";
constexpr char const* port_error = "invalid port number";
constexpr char const* no_base_error = "relative URL without a base";
constexpr char const* opaque_base_error = "relative URL with a cannot-be-a-base base";
constexpr char const* too_long_error = "URLs more than 4 GB are not supported";

// https://encoding.spec.whatwg.org/#utf-8-decoder, to code points, leaving
// out ASCII tab and newline on the way: they never take part in a multi-byte
// sequence, so dropping them here equals removing them first.
std::u32string decode_without_tab_or_newline(std::string_view bytes)
{
    // The byte count is an upper bound here, since each code point takes at least one byte.
    std::u32string output;
    output.reserve(bytes.size());
    for (std::size_t index = 0; index < bytes.size();) {
        auto const code_point = text::decode_utf8_code_point(bytes, index);
        // Only ASCII tab, LF and CR are dropped; other C0 controls inside the input reach the
        // state machine.
        if (code_point == '\t' || code_point == '\n' || code_point == '\r')
            continue;
        output += code_point;
    }
    return output;
}

// https://url.spec.whatwg.org/#windows-drive-letter
bool is_windows_drive_letter(std::string_view text)
{
    return text.size() == 2 && is_ascii_alpha(text[0]) && (text[1] == ':' || text[1] == '|');
}

// https://url.spec.whatwg.org/#normalized-windows-drive-letter
bool is_normalized_windows_drive_letter(std::string_view text)
{
    return text.size() == 2 && is_ascii_alpha(text[0]) && text[1] == ':';
}

// https://url.spec.whatwg.org/#start-with-a-windows-drive-letter
bool starts_with_windows_drive_letter(std::u32string_view input, std::size_t pointer)
{
    if (pointer + 2 > input.size())
        return false;
    if (!is_ascii_alpha(input[pointer]) || (input[pointer + 1] != ':' && input[pointer + 1] != '|'))
        return false;
    if (pointer + 2 == input.size())
        return true;
    auto const third = input[pointer + 2];
    return third == '/' || third == '\\' || third == '?' || third == '#';
}

// https://url.spec.whatwg.org/#single-dot-path-segment
bool is_single_dot_segment(std::string_view segment)
{
    // "%2E" and "%2e" both count as a single dot; only the encoded form ignores case.
    return segment == "." || text::equals_ignoring_ascii_case(segment, "%2e");
}

// https://url.spec.whatwg.org/#double-dot-path-segment
bool is_double_dot_segment(std::string_view segment)
{
    return segment == ".." || text::equals_ignoring_ascii_case(segment, ".%2e") || text::equals_ignoring_ascii_case(segment, "%2e.")
        || text::equals_ignoring_ascii_case(segment, "%2e%2e");
}

// https://url.spec.whatwg.org/#shorten-a-urls-path
void shorten_path(URL& url)
{
    // 2. A file URL keeps its drive letter.
    if (url.m_scheme == "file" && url.m_path_segments.size() == 1 && is_normalized_windows_drive_letter(url.m_path_segments[0]))
        return;
    // 3.
    if (!url.m_path_segments.empty())
        url.m_path_segments.pop_back();
}

}

// https://url.spec.whatwg.org/#concept-basic-url-parser
Result<URL> Parser::parse(std::string_view raw_input, URL const* base)
{
    // Refused before anything is read or copied.
    if (raw_input.size() > std::numeric_limits<uint32_t>::max())
        return Err { std::string(too_long_error) };

    // 1. Remove leading and trailing C0 control or space.
    std::size_t start = 0;
    std::size_t end = raw_input.size();
    // Bytes, not code points, are compared here, which is enough because every byte at or below
    // 0x20 is a whole ASCII character in UTF-8.
    while (start < end && static_cast<unsigned char>(raw_input[start]) <= 0x20)
        ++start;
    while (end > start && static_cast<unsigned char>(raw_input[end - 1]) <= 0x20)
        --end;
    // 2-3. Remove ASCII tab or newline (while decoding).
    auto const input = decode_without_tab_or_newline(raw_input.substr(start, end - start));
    // A signed size lets pointer step back to -1 when a state restarts from the first code point.
    auto const size = static_cast<std::ptrdiff_t>(input.size());

    URL url;
    // 4-8.
    State state = State::SchemeStart;
    std::string buffer;
    bool at_sign_seen = false;
    bool inside_brackets = false;
    bool password_token_seen = false;
    bool special = false;
    // The authority state's buffer is always input[authority_start, pointer).
    std::ptrdiff_t authority_start = 0;
    // The loop increments pointer after every state, so a state that decrements it makes the next
    // step read the same code point again.
    std::ptrdiff_t pointer = 0;

    // Any index outside [0, size) reads as end_of_input, so look-ahead past the end and look-back
    // before 0 both return the end marker.
    auto const at = [&](std::ptrdiff_t index) -> char32_t { return index >= 0 && index < size ? input[index] : end_of_input; };
    // special is recomputed whenever the scheme changes, and later states read it instead of
    // asking the URL again.
    auto const set_scheme = [&](std::string scheme) {
        url.m_scheme = std::move(scheme);
        special = url.is_special();
    };

    // 9. The state machine.
    for (;; ++pointer) {
        char32_t const c = at(pointer);
        switch (state) {
        // https://url.spec.whatwg.org/#scheme-start-state
        case State::SchemeStart:
            if (is_ascii_alpha(c)) {
                buffer += static_cast<char>(to_ascii_lowercase(c));
                state = State::Scheme;
            } else {
                state = State::NoScheme;
                // Input that starts with a non-letter has no scheme; NoScheme reads the same code
                // point again.
                --pointer;
            }
            break;

        // https://url.spec.whatwg.org/#scheme-state
        case State::Scheme:
            if (is_ascii_alphanumeric(c) || c == '+' || c == '-' || c == '.') {
                buffer += static_cast<char>(to_ascii_lowercase(c));
            } else if (c == ':') {
                set_scheme(std::move(buffer));
                buffer.clear();
                // Example: "http:" goes to SpecialRelativeOrAuthority only when the base is also
                // http, and "mailto:x" has no "/" next, so it gets an opaque path.
                if (url.m_scheme == "file") {
                    state = State::File;
                } else if (special && base && base->m_scheme == url.m_scheme) {
                    state = State::SpecialRelativeOrAuthority;
                } else if (special) {
                    state = State::SpecialAuthoritySlashes;
                } else if (at(pointer + 1) == '/') {
                    state = State::PathOrAuthority;
                    ++pointer;
                } else {
                    url.m_has_opaque_path = true;
                    // An opaque path is one string held as the sole path segment; OpaquePath
                    // appends to index 0.
                    url.m_path_segments.assign(1, std::string());
                    state = State::OpaquePath;
                }
            } else {
                // No scheme after all: start over from the first code point.
                buffer.clear();
                state = State::NoScheme;
                // -1 plus the loop's increment restarts at 0, so "a b:c" is parsed again from its
                // first code point as a relative reference.
                pointer = -1;
            }
            break;

        // https://url.spec.whatwg.org/#no-scheme-state
        case State::NoScheme:
            if (!base)
                return Err { std::string(no_base_error) };
            // With an opaque base only a fragment-only reference such as "#x" resolves; anything
            // else fails.
            if (base->m_has_opaque_path && c != '#')
                return Err { std::string(opaque_base_error) };
            if (base->m_has_opaque_path) {
                set_scheme(base->m_scheme);
                url.m_has_opaque_path = true;
                url.m_path_segments = base->m_path_segments;
                url.m_query = base->m_query;
                url.m_fragment = std::string();
                state = State::Fragment;
            } else if (base->m_scheme != "file") {
                state = State::Relative;
                --pointer;
            } else {
                state = State::File;
                --pointer;
            }
            break;

        // https://url.spec.whatwg.org/#special-relative-or-authority-state
        case State::SpecialRelativeOrAuthority:
            if (c == '/' && at(pointer + 1) == '/') {
                state = State::SpecialAuthorityIgnoreSlashes;
                ++pointer;
            } else {
                state = State::Relative;
                --pointer;
            }
            break;

        // https://url.spec.whatwg.org/#path-or-authority-state
        case State::PathOrAuthority:
            if (c == '/') {
                state = State::Authority;
                // The authority text starts after the second slash; the Authority state finds its
                // end later.
                authority_start = pointer + 1;
            } else {
                state = State::Path;
                --pointer;
            }
            break;

        // https://url.spec.whatwg.org/#relative-state
        case State::Relative:
            // 1-2.
            set_scheme(base->m_scheme);
            // Relative is only reached with a non-null base: NoScheme returns early without one,
            // and SpecialRelativeOrAuthority is chosen only when base is set.
            if (c == '/' || (special && c == '\\')) {
                // 3-4.
                state = State::RelativeSlash;
            } else {
                // 5.
                url.m_username = base->m_username;
                url.m_password = base->m_password;
                url.m_host = base->m_host;
                url.m_port = base->m_port;
                url.m_path_segments = base->m_path_segments;
                url.m_query = base->m_query;
                if (c == '?') {
                    url.m_query = std::string();
                    state = State::Query;
                } else if (c == '#') {
                    url.m_fragment = std::string();
                    state = State::Fragment;
                } else if (c != end_of_input) {
                    url.m_query.reset();
                    shorten_path(url);
                    state = State::Path;
                    --pointer;
                }
            }
            break;

        // https://url.spec.whatwg.org/#relative-slash-state
        case State::RelativeSlash:
            // A second slash starts a new authority. Anything else keeps the base's credentials,
            // host and port but not its path, so "/x" replaces the whole path.
            if (special && (c == '/' || c == '\\')) {
                state = State::SpecialAuthorityIgnoreSlashes;
            } else if (c == '/') {
                state = State::Authority;
                authority_start = pointer + 1;
            } else {
                url.m_username = base->m_username;
                url.m_password = base->m_password;
                url.m_host = base->m_host;
                url.m_port = base->m_port;
                state = State::Path;
                --pointer;
            }
            break;

        // https://url.spec.whatwg.org/#special-authority-slashes-state
        case State::SpecialAuthoritySlashes:
            state = State::SpecialAuthorityIgnoreSlashes;
            // "http:/h" and "http:h" also work: with fewer than two slashes the code point is read
            // again, and IgnoreSlashes skips whatever slashes are there.
            if (c == '/' && at(pointer + 1) == '/')
                ++pointer;
            else
                --pointer;
            break;

        // https://url.spec.whatwg.org/#special-authority-ignore-slashes-state
        case State::SpecialAuthorityIgnoreSlashes:
            // A run of slashes and backslashes is skipped, and authority_start lands on the first
            // other code point.
            if (c != '/' && c != '\\') {
                state = State::Authority;
                --pointer;
                authority_start = pointer + 1;
            }
            break;

        // https://url.spec.whatwg.org/#authority-state
        case State::Authority:
            // Credentials are never buffered: at each "@" the text since authority_start is split
            // and encoded. Example: "a:b@c@h" first gives username "a" and password "b", then the
            // second "@" appends "%40" and "c" to the password.
            if (c == '@') {
                // 1.2. An earlier "@" belongs to the credentials.
                if (at_sign_seen)
                    (password_token_seen ? url.m_password : url.m_username) += "%40";
                at_sign_seen = true;
                // 1.4. The first ":" splits username from password.
                for (auto index = authority_start; index < pointer; ++index) {
                    auto const code_point = input[index];
                    if (code_point == ':' && !password_token_seen) {
                        password_token_seen = true;
                        continue;
                    }
                    append_percent_encoded(password_token_seen ? url.m_password : url.m_username, code_point, EncodeSet::Userinfo);
                }
                // The credentials end here, so the host search starts after this "@".
                authority_start = pointer + 1;
            } else if (c == end_of_input || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
                // 2.1. Credentials without a host.
                if (at_sign_seen && authority_start == pointer)
                    return Err { std::string(empty_host_error) };
                // 2.2. Go back to the start of the host.
                pointer = authority_start - 1;
                // pointer sits one before authority_start, so the loop's increment makes Host read
                // the host text from its first code point.
                state = State::Host;
            }
            break;

        // https://url.spec.whatwg.org/#host-state
        case State::Host:
        case State::Hostname:
            // inside_brackets keeps the colons of an IPv6 literal such as "[::1]:80" in the host;
            // only a ':' outside brackets starts the port.
            if (c == ':' && !inside_brackets) {
                // 2.
                if (buffer.empty())
                    return Err { std::string(empty_host_error) };
                url.m_host = TRY(parse_host(buffer, special ? IsOpaque::No : IsOpaque::Yes));
                buffer.clear();
                state = State::Port;
            } else if (c == end_of_input || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
                // 3.
                --pointer;
                if (special && buffer.empty())
                    return Err { std::string(empty_host_error) };
                url.m_host = TRY(parse_host(buffer, special ? IsOpaque::No : IsOpaque::Yes));
                buffer.clear();
                state = State::PathStart;
            } else {
                // 4.
                if (c == '[')
                    inside_brackets = true;
                if (c == ']')
                    inside_brackets = false;
                // Code points are encoded back to UTF-8 because parse_host works on bytes.
                text::append_utf8(buffer, c);
            }
            break;

        // https://url.spec.whatwg.org/#port-state
        case State::Port:
            // Only ASCII digits are accepted; a sign, a space or a letter fails the whole URL.
            if (is_ascii_digit(c)) {
                buffer += static_cast<char>(c);
            } else if (c == end_of_input || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
                if (!buffer.empty()) {
                    // Leading zeros are allowed, so the digits are summed up rather than counted.
                    uint32_t port = 0;
                    for (auto digit : buffer) {
                        port = port * 10 + static_cast<uint32_t>(digit - '0');
                        // Checking after every digit keeps port within uint32_t, so "000080" gives
                        // 80 while "65536" fails at its last digit.
                        if (port > 0xFFFF)
                            return Err { std::string(port_error) };
                    }
                    // A port equal to the scheme's default, such as 443 for https, is not stored
                    // at all.
                    if (default_port(url.m_scheme) == port)
                        url.m_port.reset();
                    else
                        url.m_port = static_cast<uint16_t>(port);
                    buffer.clear();
                }
                state = State::PathStart;
                --pointer;
            } else {
                return Err { std::string(port_error) };
            }
            break;

        // https://url.spec.whatwg.org/#file-state
        case State::File:
            set_scheme("file");
            // A file URL always has a host: the empty string unless FileHost or the base supplies
            // one.
            url.m_host = std::string();
            if (c == '/' || c == '\\') {
                state = State::FileSlash;
            } else if (base && base->m_scheme == "file") {
                url.m_host = base->m_host;
                url.m_path_segments = base->m_path_segments;
                url.m_query = base->m_query;
                if (c == '?') {
                    url.m_query = std::string();
                    state = State::Query;
                } else if (c == '#') {
                    url.m_fragment = std::string();
                    state = State::Fragment;
                } else if (c != end_of_input) {
                    url.m_query.reset();
                    // A relative file reference that starts with a drive letter, such as "C|/x"
                    // against a file base, drops the base path instead of shortening it.
                    if (!starts_with_windows_drive_letter(input, static_cast<std::size_t>(pointer)))
                        shorten_path(url);
                    else
                        url.m_path_segments.clear();
                    state = State::Path;
                    --pointer;
                }
            } else {
                state = State::Path;
                --pointer;
            }
            break;

        // https://url.spec.whatwg.org/#file-slash-state
        case State::FileSlash:
            if (c == '/' || c == '\\') {
                state = State::FileHost;
            } else {
                if (base && base->m_scheme == "file") {
                    url.m_host = base->m_host;
                    if (!starts_with_windows_drive_letter(input, static_cast<std::size_t>(pointer))
                        && !base->m_path_segments.empty() && is_normalized_windows_drive_letter(base->m_path_segments[0]))
                        url.m_path_segments.push_back(base->m_path_segments[0]);
                }
                state = State::Path;
                --pointer;
            }
            break;

        // https://url.spec.whatwg.org/#file-host-state
        case State::FileHost:
            if (c == end_of_input || c == '/' || c == '\\' || c == '?' || c == '#') {
                --pointer;
                if (is_windows_drive_letter(buffer)) {
                    // The drive letter stays in the buffer and becomes the first path segment.
                    state = State::Path;
                } else if (buffer.empty()) {
                    url.m_host = std::string();
                    state = State::PathStart;
                } else {
                    auto host = TRY(parse_host(buffer, IsOpaque::No));
                    // parse_host has already lower-cased the host, so any spelling of localhost
                    // becomes the empty host.
                    if (host == "localhost")
                        host.clear();
                    url.m_host = std::move(host);
                    buffer.clear();
                    state = State::PathStart;
                }
            } else {
                text::append_utf8(buffer, c);
            }
            break;

        // https://url.spec.whatwg.org/#path-start-state
        case State::PathStart:
            // Special URLs always enter Path and consume one leading slash or backslash, which is
            // what separates the host from the first segment.
            if (special) {
                state = State::Path;
                if (c != '/' && c != '\\')
                    --pointer;
            } else if (c == '?') {
                url.m_query = std::string();
                state = State::Query;
            } else if (c == '#') {
                url.m_fragment = std::string();
                state = State::Fragment;
            } else if (c != end_of_input) {
                state = State::Path;
                if (c != '/')
                    --pointer;
            }
            break;

        // https://url.spec.whatwg.org/#path-state
        case State::Path:
            // A segment ends at a slash, the end, '?' or '#'; by then the buffer holds the
            // percent-encoded segment.
            if (c == end_of_input || c == '/' || (special && c == '\\') || c == '?' || c == '#') {
                bool const slash = c == '/' || (special && c == '\\');
                // Example: "/a/b/../c" pushes a and b, the ".." pops b, and c follows, giving
                // /a/c; ".%2E" counts as ".." too.
                if (is_double_dot_segment(buffer)) {
                    // 1.2. "/usr/.." ends in "/", not in no path at all.
                    shorten_path(url);
                    if (!slash)
                        url.m_path_segments.emplace_back();
                } else if (is_single_dot_segment(buffer) && !slash) {
                    url.m_path_segments.emplace_back();
                } else if (!is_single_dot_segment(buffer)) {
                    // Only the first segment of a file path is normalized, turning "C|" into "C:".
                    if (url.m_scheme == "file" && url.m_path_segments.empty() && is_windows_drive_letter(buffer))
                        buffer[1] = ':';
                    url.m_path_segments.push_back(std::move(buffer));
                }
                buffer.clear();
                // Both ifs test the same c, so at most one fires; a slash or the end leaves the
                // state unchanged.
                if (c == '?') {
                    url.m_query = std::string();
                    state = State::Query;
                }
                if (c == '#') {
                    url.m_fragment = std::string();
                    state = State::Fragment;
                }
            } else {
                // Each code point is percent-encoded with the path set as it is read, so the dot
                // tests above compare encoded text.
                append_percent_encoded(buffer, c, EncodeSet::Path);
            }
            break;

        // https://url.spec.whatwg.org/#cannot-be-a-base-url-path-state
        case State::OpaquePath:
            if (c == '?') {
                url.m_query = std::string();
                state = State::Query;
            } else if (c == '#') {
                url.m_fragment = std::string();
                state = State::Fragment;
            } else if (c == ' ') {
                // An opaque path never ends in a bare space, so it survives a round trip.
                auto const next = at(pointer + 1);
                url.m_path_segments[0] += (next == '?' || next == '#') ? "%20" : " ";
            } else if (c != end_of_input) {
                append_percent_encoded(url.m_path_segments[0], c, EncodeSet::C0Control);
            }
            break;

        // https://url.spec.whatwg.org/#query-state
        case State::Query:
            if (c == '#') {
                url.m_fragment = std::string();
                state = State::Fragment;
            } else if (c != end_of_input) {
                // Encoding code point by code point equals encoding the buffer at the end.
                append_percent_encoded(*url.m_query, c, special ? EncodeSet::SpecialQuery : EncodeSet::Query);
            }
            break;

        // https://url.spec.whatwg.org/#fragment-state
        case State::Fragment:
            // The fragment runs to the end of the input; a later '#' is just another code point to
            // encode.
            if (c != end_of_input)
                append_percent_encoded(*url.m_fragment, c, EncodeSet::Fragment);
            break;
        }

        // The loop ends only after a step whose pointer is at or past the end. A state that
        // stepped back on end_of_input gets one more step, so each chain of states sees the end.
        if (pointer >= size)
            break;
    }

    return url;
}

}
