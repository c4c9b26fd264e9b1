/*
 * Builds multipart/form-data request bodies from form rows. build_multipart_form turns enabled
 * rows into parts and pairs them with a random boundary. It reads each file part's bytes through a
 * process-wide opener installed with set_file_part_opener. to_body serialises the parts and
 * content_type gives the matching header value, so both must be called on the same form. While no
 * opener is installed, every file part fails as a forbidden path.
 */
#include "http/multipart.h"

#include "support/media_types/media_types.h"
#include "support/text/unicode.h"
#include "support/text/utf8.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::http {

namespace {

// For ENOENT this gives, for example, "No such file or directory (os error 2)".
std::string os_error_text(int error)
{
    return std::string(std::strerror(error)) + " (os error " + std::to_string(error) + ")";
}

// Holds the installed opener and the mutex that guards reading and replacing it.
struct FilePartOpener {
    std::mutex mutex;
    CheckedOpener open;
};

FilePartOpener& file_part_opener()
{
    // A function-local static, created on first use and shared by every thread.
    static FilePartOpener instance;
    return instance;
}

Result<int, OpenRefusal> open_file_part(std::string const& path)
{
    // The opener is copied under the lock and called outside it. A slow open therefore does not
    // block set_file_part_opener, and a replacement made during the call does not affect it.
    CheckedOpener open;
    {
        auto& opener = file_part_opener();
        std::lock_guard lock(opener.mutex);
        open = opener.open;
    }
    if (!open)
        return Err { OpenRefusal { OpenRefusal::Reason::Forbidden } };
    return open(path);
}

// Reads a file part's file whole through the installed opener, which also
// refuses a FIFO or device before opening it: opening a FIFO blocks until a
// writer appears, and a device may never end.
Result<std::string> read_file_part(std::string const& path)
{
    auto refuse = [&](int error) { return Err { "Failed to read file " + path + ": " + os_error_text(error) }; };
    // A C path ends at a NUL, so the metadata of such a path cannot be read.
    if (path.find('\0') != std::string::npos)
        return Err { "File not found: " + path };
    auto opened = open_file_part(path);
    if (opened.is_error()) {
        auto refusal = opened.release_error();
        if (refusal.reason == OpenRefusal::Reason::NotFound)
            return Err { "File not found: " + path };
        if (refusal.reason == OpenRefusal::Reason::Unreadable)
            return refuse(refusal.error);
        return Err { "forbidden path: " + path };
    }
    // Closes the descriptor on every return below, including read failures.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer { opened.value() };
    struct stat status {};
    if (::fstat(closer.fd, &status) != 0)
        return refuse(errno);
    std::string content;
    // st_size only sizes the reservation, and the loop reads to end of file however much the file
    // holds by then.
    content.reserve(static_cast<size_t>(status.st_size));
    char buffer[65536];
    for (;;) {
        // Each read takes at most 64 KiB, and an EINTR repeats the same read.
        auto count = ::read(closer.fd, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return refuse(errno);
        }
        if (count == 0)
            break;
        content.append(buffer, static_cast<size_t>(count));
    }
    return content;
}

// The last path component, as a path library names it: trailing slashes
// and "." components do not count, and ".." has no name.
std::optional<std::string_view> last_component(std::string_view path)
{
    // For example, "a/b/" and "a/b/." give "b", "dir/file.txt" gives "file.txt", and "a/..", "/"
    // and "." give nothing.
    for (;;) {
        while (!path.empty() && path.back() == '/')
            path.remove_suffix(1);
        auto slash = path.rfind('/');
        auto component = slash == std::string_view::npos ? path : path.substr(slash + 1);
        if (component == "." && slash != std::string_view::npos) {
            path = path.substr(0, slash);
            continue;
        }
        if (component.empty() || component == "." || component == "..")
            return {};
        return component;
    }
}

std::optional<std::string_view> extension_of(std::string_view component)
{
    // The last dot decides, so "a.tar.gz" gives "gz", "name." gives an empty extension and
    // ".bashrc" gives none.
    auto dot = component.rfind('.');
    // A leading dot starts a hidden name, not an extension.
    if (dot == std::string_view::npos || dot == 0)
        return {};
    return component.substr(dot + 1);
}

bool needs_extended_name(unsigned char byte)
{
    // Controls, DEL and every non-ASCII byte force the RFC 8187 form of the name, and so do the
    // ASCII characters listed below.
    if (byte < 0x20 || byte >= 0x7F)
        return true;
    return std::string_view(" \"#%/<>?`{}").find(static_cast<char>(byte)) != std::string_view::npos;
}

}

void set_file_part_opener(CheckedOpener opener)
{
    // Replaces the opener for every later call, from any thread.
    auto& instance = file_part_opener();
    std::lock_guard lock(instance.mutex);
    instance.open = std::move(opener);
}

std::string make_boundary()
{
    // Fills 32 random bytes from getrandom, looping because a call may return fewer bytes than
    // asked.
    std::uint64_t values[4];
    size_t filled = 0;
    auto* bytes = reinterpret_cast<unsigned char*>(values);
    while (filled < sizeof values) {
        auto count = getrandom(bytes + filled, sizeof values - filled, 0);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            // Without the kernel's generator there is no safe boundary to make.
            std::abort();
        }
        filled += static_cast<size_t>(count);
    }
    // Four 16-digit hex groups and three dashes make 67 characters, plus the NUL.
    char text[68];
    std::snprintf(text, sizeof text, "%016llx-%016llx-%016llx-%016llx", static_cast<unsigned long long>(values[0]),
        static_cast<unsigned long long>(values[1]), static_cast<unsigned long long>(values[2]), static_cast<unsigned long long>(values[3]));
    return text;
}

Result<MultipartForm> build_multipart_form(std::vector<FormDataPart> const& rows)
{
    // Skips rows that are disabled or whose key is empty after trimming. kept points into rows,
    // which outlives this function.
    std::vector<FormDataPart const*> kept;
    for (auto const& row : rows)
        if (row.enabled && !text::trim_unicode_whitespace(row.key).empty())
            kept.push_back(&row);

    // With no kept rows, the body is only the closing delimiter.
    MultipartForm form { make_boundary(), {} };
    for (auto const* row : kept) {
        MultipartPart part { row->key, {}, {}, {} };
        // Any type other than "file" is a text part, with no filename or Content-Type line, and a
        // missing value sends empty content.
        if (row->type != "file") {
            part.content = row->value.value_or("");
            form.parts.push_back(std::move(part));
            continue;
        }
        if (!row->file_path || text::trim_unicode_whitespace(*row->file_path).empty())
            return Err { "Form field \"" + row->key + "\" is missing a file path" };
        auto const& path = *row->file_path;
        // A read failure ends the whole form with its message.
        part.content = TRY(read_file_part(path));
        auto component = last_component(path);
        // A path with no usable last component, or one that is not valid UTF-8, is sent with the
        // filename "file".
        part.file_name = component && text::is_valid_utf8(*component) ? std::string(*component) : std::string("file");
        std::optional<std::string_view> media_type;
        if (component) {
            auto extension = extension_of(*component);
            if (extension && text::is_valid_utf8(*extension))
                media_type = media_types::for_extension(*extension);
        }
        // An unknown or missing extension falls back to application/octet-stream.
        part.media_type = std::string(media_type.value_or("application/octet-stream"));
        form.parts.push_back(std::move(part));
    }
    return form;
}

std::string content_disposition(MultipartPart const& part)
{
    std::string line = "Content-Disposition: form-data; ";
    bool extended = false;
    for (char c : part.name)
        extended = extended || needs_extended_name(static_cast<unsigned char>(c));
    // Each byte that needs it is percent-encoded: "a b" becomes name*=utf-8''a%20b, and a UTF-8
    // "é" becomes %C3%A9.
    if (extended) {
        // https://www.rfc-editor.org/rfc/rfc8187#section-3.2
        line += "name*=utf-8''";
        static constexpr char hex[] = "0123456789ABCDEF";
        for (char c : part.name) {
            auto byte = static_cast<unsigned char>(c);
            if (needs_extended_name(byte)) {
                line += '%';
                line += hex[byte >> 4];
                line += hex[byte & 0xF];
            } else {
                line += c;
            }
        }
    } else {
        // Reached only when no byte needs encoding, so the name holds no quote or control
        // character.
        line += "name=\"" + part.name + "\"";
    }
    if (part.file_name) {
        // Backslash-escapes \, ", CR and LF, so a"b becomes filename="a\"b".
        line += "; filename=\"";
        for (char c : *part.file_name) {
            if (c == '\\' || c == '"' || c == '\r' || c == '\n')
                line += '\\';
            line += c;
        }
        line += '"';
    }
    return line;
}

std::string to_body(MultipartForm const& form)
{
    // The reservation allows for the content, three bytes per name byte for worst-case percent
    // encoding, and 256 bytes for the delimiter and header lines.
    size_t size = 0;
    for (auto const& part : form.parts)
        size += part.content.size() + part.name.size() * 3 + 256;
    std::string body;
    body.reserve(size);
    for (auto const& part : form.parts) {
        body += "--" + form.boundary + "\r\n";
        body += content_disposition(part) + "\r\n";
        if (part.media_type)
            body += "Content-Type: " + *part.media_type + "\r\n";
        // The blank line ends the part's headers, and the CRLF after the content comes before the
        // next delimiter.
        body += "\r\n";
        body += part.content;
        body += "\r\n";
    }
    // The closing delimiter adds "--" after the boundary and ends the body.
    body += "--" + form.boundary + "--\r\n";
    return body;
}

std::string content_type(MultipartForm const& form)
{
    // Must carry the same boundary that to_body wrote, so both calls take the same form.
    return "multipart/form-data; boundary=" + form.boundary;
}

}
