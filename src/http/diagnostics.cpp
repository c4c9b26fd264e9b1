#include "http/diagnostics.h"

#include "support/text/ascii.h"
#include "support/url/parser.h"
#include "support/url/percent_encoding.h"

#include <algorithm>
#include <optional>

namespace korvane::http {

namespace {

constexpr std::string_view mask = "***";

// [begin, end) of a text.
struct Range {
    size_t begin = 0;
    size_t end = 0;
};

bool is_secret_name(std::string_view name, std::vector<std::string> const& secret_query_names)
{
    // https://url.spec.whatwg.org/#concept-urlencoded-parser: "+" is a space, then percent-decoding.
    std::string spaced(name);
    std::replace(spaced.begin(), spaced.end(), '+', ' ');
    auto decoded = url::percent_decode(spaced);
    return std::find(secret_query_names.begin(), secret_query_names.end(), decoded) != secret_query_names.end();
}

// The values of the secret parameters in a query (the text after "?").
std::vector<Range> secret_values(std::string_view query, std::vector<std::string> const& secret_query_names)
{
    std::vector<Range> values;
    if (secret_query_names.empty())
        return values;
    size_t start = 0;
    while (start <= query.size()) {
        auto end = std::min(query.find('&', start), query.size());
        auto pair = query.substr(start, end - start);
        auto equals = pair.find('=');
        if (equals != std::string_view::npos && equals + 1 < pair.size() && is_secret_name(pair.substr(0, equals), secret_query_names))
            values.push_back({ start + equals + 1, end });
        start = end + 1;
    }
    return values;
}

std::string masked(std::string_view text, std::vector<Range> ranges)
{
    std::sort(ranges.begin(), ranges.end(), [](Range const& a, Range const& b) { return a.begin < b.begin; });
    std::string output;
    size_t copied = 0;
    for (auto const& range : ranges) {
        if (range.begin < copied)
            continue;
        output.append(text.substr(copied, range.begin - copied));
        output.append(mask);
        copied = range.end;
    }
    output.append(text.substr(copied));
    return output;
}

// https://url.spec.whatwg.org/#concept-basic-url-parser steps 1 to 3: the
// parser reads the text without leading and trailing C0 controls and spaces
// and without any tab or newline. `offsets` maps each byte of `text` back to
// the typed text.
struct ParserView {
    std::string text;
    std::vector<size_t> offsets;
};

ParserView parser_view(std::string_view typed)
{
    size_t start = 0;
    size_t end = typed.size();
    while (start < end && static_cast<unsigned char>(typed[start]) <= 0x20)
        ++start;
    while (end > start && static_cast<unsigned char>(typed[end - 1]) <= 0x20)
        --end;
    ParserView view;
    for (size_t index = start; index < end; ++index) {
        if (typed[index] == '\t' || typed[index] == '\n' || typed[index] == '\r')
            continue;
        view.text += typed[index];
        view.offsets.push_back(index);
    }
    return view;
}

// Where the parser finds the password: the text between the first ":" of
// the user information and the authority's last "@".
std::optional<Range> password_in(std::string_view text)
{
    // https://url.spec.whatwg.org/#scheme-state: the scheme ends at the first ":".
    auto colon = text.find(':');
    if (colon == std::string_view::npos)
        return {};
    auto scheme = text::to_ascii_lowercase(text.substr(0, colon));
    bool special = scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" || scheme == "file";
    auto start = colon + 1;
    if (special) {
        // https://url.spec.whatwg.org/#special-authority-ignore-slashes-state
        while (start < text.size() && (text[start] == '/' || text[start] == '\\'))
            ++start;
    } else {
        // https://url.spec.whatwg.org/#path-or-authority-state: only "//" starts an authority.
        if (text.substr(start, 2) != "//")
            return {};
        start += 2;
    }
    // https://url.spec.whatwg.org/#authority-state: the authority ends at "/",
    // "?" or "#" (and "\" for special schemes).
    auto end = text.find_first_of(special ? "/\\?#" : "/?#", start);
    auto authority = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    auto at = authority.rfind('@');
    if (at == std::string_view::npos)
        return {};
    auto separator = authority.substr(0, at).find(':');
    if (separator == std::string_view::npos || separator + 1 == at)
        return {};
    return Range { start + separator + 1, start + at };
}

// Where the parser finds the query: after the first "?", up to the fragment.
std::optional<Range> query_in(std::string_view text)
{
    auto fragment = std::min(text.find('#'), text.size());
    auto question = text.find('?');
    if (question == std::string_view::npos || question > fragment)
        return {};
    return Range { question + 1, fragment };
}

bool has_secrets(url::URL const& url, std::vector<std::string> const& secret_query_names)
{
    return !url.password().empty() || (url.query() && !secret_values(*url.query(), secret_query_names).empty());
}

// Every secret of the URL is the mask already.
bool is_masked(url::URL const& url, std::vector<std::string> const& secret_query_names)
{
    if (!url.password().empty() && url.password() != mask)
        return false;
    if (!url.query())
        return true;
    auto const& query = *url.query();
    auto values = secret_values(query, secret_query_names);
    return std::all_of(values.begin(), values.end(), [&](Range const& value) { return query.substr(value.begin, value.end - value.begin) == mask; });
}

}

std::string redacted_url(url::URL const& url, std::vector<std::string> const& secret_query_names)
{
    if (!has_secrets(url, secret_query_names))
        return url.serialize();
    auto copy = url;
    if (!copy.m_password.empty())
        copy.m_password = std::string(mask);
    if (copy.m_query)
        copy.m_query = masked(*copy.m_query, secret_values(*copy.m_query, secret_query_names));
    return copy.serialize();
}

std::string redacted_typed_url(std::string_view typed, Result<url::URL> const& parsed, std::vector<std::string> const& secret_query_names)
{
    if (parsed.is_ok() && !has_secrets(parsed.value(), secret_query_names))
        return std::string(typed);

    // The secrets are found in the text the parser reads, then masked where
    // they lie in the typed text, so the line still shows what was typed.
    auto view = parser_view(typed);
    std::vector<Range> secrets;
    if (auto password = password_in(view.text))
        secrets.push_back(*password);
    if (auto query = query_in(view.text)) {
        for (auto value : secret_values(std::string_view(view.text).substr(query->begin, query->end - query->begin), secret_query_names))
            secrets.push_back({ query->begin + value.begin, query->begin + value.end });
    }
    std::vector<Range> in_typed;
    for (auto const& secret : secrets)
        in_typed.push_back({ view.offsets[secret.begin], view.offsets[secret.end - 1] + 1 });
    auto candidate = masked(typed, std::move(in_typed));

    // A text the parser refused has no parts to compare; the masking above is
    // all there is to go on.
    if (parsed.is_error())
        return candidate;
    // Read by the parser, the candidate must hold nothing but masks where the
    // secrets were and be the same URL otherwise; if not, the serialised URL
    // is shown instead.
    auto reparsed = url::Parser::parse(candidate);
    if (reparsed.is_error() || !is_masked(reparsed.value(), secret_query_names)
        || redacted_url(reparsed.value(), secret_query_names) != redacted_url(parsed.value(), secret_query_names))
        return redacted_url(parsed.value(), secret_query_names);
    return candidate;
}

}
