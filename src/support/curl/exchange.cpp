#include "support/curl/exchange.h"

#include "support/curl/curl.h"
#include "support/http_syntax/http_syntax.h"
#include "support/text/ascii.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace korvane::curl {

// What a client keeps between its exchanges, its connections and the names
// it resolved, lives in its share handle, so it goes with the client: the
// share closes the connections when it is cleaned up. The easy handle is
// declared after it and so leaves it first.
struct Client::Handle {
    Share share;
    Easy easy;
    bool used = false;
};

Client::Client(std::unique_ptr<Handle> handle)
    : m_handle(std::move(handle))
{
}
Client::Client(Client&&) noexcept = default;
Client& Client::operator=(Client&&) noexcept = default;
Client::~Client() = default;

std::optional<Client> Client::create()
{
    auto easy = make_easy();
    if (!easy)
        return {};
    Share share { curl_share_init() };
    if (!share || curl_share_setopt(share.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT) != CURLSHE_OK
        || curl_share_setopt(share.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) != CURLSHE_OK)
        return {};
    return Client { std::unique_ptr<Handle>(new Handle { std::move(share), std::move(easy) }) };
}

std::string Client::effective_url() const
{
    char* url = nullptr;
    if (!m_handle->used || curl_easy_getinfo(m_handle->easy.get(), CURLINFO_EFFECTIVE_URL, &url) != CURLE_OK || !url)
        return {};
    return url;
}

namespace {

bool has_field(HeaderFields const& fields, std::string_view name)
{
    return std::ranges::any_of(fields, [&](auto const& field) { return text::equals_ignoring_ascii_case(field.first, name); });
}

bool is_followed_status(std::uint16_t status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Reads curl's header lines into heads and hands each complete one over.
struct HeadReader {
    Receiver& receiver;
    bool follows_redirects;
    ResponseHead head {};
    // The last complete head is not one that curl follows: its body comes next.
    bool final_head = false;
    bool stopped = false;

    bool take(std::string_view line)
    {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.remove_suffix(1);
        if (line.starts_with("HTTP/")) {
            head = {};
            final_head = false;
            auto space = line.find(' ');
            if (space != std::string_view::npos && line.size() >= space + 4) {
                unsigned code = 0;
                for (char c : line.substr(space + 1, 3))
                    code = code * 10 + static_cast<unsigned>(c >= '0' && c <= '9' ? c - '0' : 0);
                head.status = static_cast<std::uint16_t>(code);
            }
            return true;
        }
        // Trailers of a chunked body come through here too; they are not part of the head.
        if (final_head)
            return true;
        if (line.empty())
            return complete();
        if ((line.front() == ' ' || line.front() == '\t') && !head.headers.empty()) {
            auto& value = head.headers.back().second;
            value += ' ';
            value += http_syntax::trim_optional_whitespace(line);
            return true;
        }
        auto colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0)
            return true;
        head.headers.emplace_back(std::string(line.substr(0, colon)), std::string(http_syntax::trim_optional_whitespace(line.substr(colon + 1))));
        return true;
    }

    bool complete()
    {
        // Interim 1xx heads are followed by the real one.
        if (head.status >= 100 && head.status < 200 && head.status != 101)
            return true;
        bool followed = follows_redirects && is_followed_status(head.status) && has_field(head.headers, "location");
        final_head = !followed;
        if (!receiver.on_head(std::move(head), followed))
            stopped = true;
        head = {};
        return !stopped;
    }
};

// Answering fewer bytes than given makes curl stop the transfer.
size_t on_header_line(char* data, size_t size, size_t count, void* user)
{
    auto& reader = *static_cast<HeadReader*>(user);
    return reader.take(std::string_view(data, size * count)) ? size * count : 0;
}

size_t on_body_data(char* data, size_t size, size_t count, void* user)
{
    auto& reader = *static_cast<HeadReader*>(user);
    if (reader.final_head && !reader.receiver.on_body(std::string_view(data, size * count))) {
        reader.stopped = true;
        return 0;
    }
    return size * count;
}

char const* getenv_nonempty(char const* name)
{
    auto const* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

// curl reads http_proxy only in lower case, because a CGI program gets the
// request's "Proxy:" header as HTTP_PROXY. The upper-case name is honoured
// here too, except inside a CGI environment for that same reason.
char const* upper_case_http_proxy(std::string_view url)
{
    if (!url.starts_with("http:") || getenv_nonempty("http_proxy") || getenv_nonempty("REQUEST_METHOD"))
        return nullptr;
    return getenv_nonempty("HTTP_PROXY");
}

// Every field as curl takes it; false when curl could not allocate.
bool append_fields(Slist& list, HeaderFields const& fields)
{
    for (auto const& [name, value] : fields) {
        // "Name:" alone would tell curl to drop the field; "Name;" sends it empty.
        auto line = value.empty() ? name + ";" : name + ": " + value;
        if (!append(list, line.c_str()))
            return false;
    }
    return true;
}

// Sets every option; false on the first one curl refuses.
class Options {
public:
    explicit Options(CURL* easy)
        : m_easy(easy)
    {
    }
    template<typename Value>
    Options& set(CURLoption option, Value value)
    {
        m_ok = m_ok && curl_easy_setopt(m_easy, option, value) == CURLE_OK;
        return *this;
    }
    bool ok() const { return m_ok; }

private:
    CURL* m_easy;
    bool m_ok = true;
};

void set_connection(Options& options, Settings const& settings, std::string_view url)
{
    long limit = static_cast<long>(std::min<std::uint64_t>(settings.timeout_ms, LONG_MAX));
    long verify = settings.verify_certificates ? 1L : 0L;
    options.set(CURLOPT_NOSIGNAL, 1L)
        .set(CURLOPT_PROTOCOLS_STR, "http,https")
        .set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https")
        .set(CURLOPT_FOLLOWLOCATION, settings.max_redirects ? 1L : 0L)
        // Credentials and cookies of the caller stay with the first origin;
        // this is curl's default, set here so it is not lost by accident.
        .set(CURLOPT_UNRESTRICTED_AUTH, 0L)
        .set(CURLOPT_TIMEOUT_MS, limit)
        .set(CURLOPT_CONNECTTIMEOUT_MS, limit)
        .set(CURLOPT_SSL_VERIFYPEER, verify)
        .set(CURLOPT_SSL_VERIFYHOST, verify * 2)
        .set(CURLOPT_PROXY_SSL_VERIFYPEER, verify)
        .set(CURLOPT_PROXY_SSL_VERIFYHOST, verify * 2)
        .set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS))
        // Bodies are handed on as they came, never decompressed.
        .set(CURLOPT_HTTP_CONTENT_DECODING, 0L)
        .set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    if (settings.max_redirects)
        options.set(CURLOPT_MAXREDIRS, *settings.max_redirects);
    if (!settings.environment_proxies)
        options.set(CURLOPT_PROXY, "").set(CURLOPT_NOPROXY, "*");
    else if (auto const* proxy = upper_case_http_proxy(url))
        options.set(CURLOPT_PROXY, proxy);
    if (settings.user_agent)
        options.set(CURLOPT_USERAGENT, settings.user_agent->c_str());
    if (settings.path_as_given)
        options.set(CURLOPT_PATH_AS_IS, 1L);
}

void set_method_and_body(Options& options, Request const& request)
{
    auto const& body = request.body;
    if (request.method == "HEAD") {
        options.set(CURLOPT_NOBODY, 1L);
        if (body) {
            options.set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()))
                .set(CURLOPT_POSTFIELDS, body->data())
                .set(CURLOPT_CUSTOMREQUEST, "HEAD");
        }
        return;
    }
    if (body) {
        options.set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size())).set(CURLOPT_POSTFIELDS, body->data());
        if (request.method != "POST")
            options.set(CURLOPT_CUSTOMREQUEST, std::string(request.method).c_str());
        return;
    }
    options.set(CURLOPT_HTTPGET, 1L);
    if (request.method != "GET")
        options.set(CURLOPT_CUSTOMREQUEST, std::string(request.method).c_str());
}

// Each thread drives its exchanges through one multi handle of its own, as
// curl_easy_perform would through one made for each easy handle; that one
// would cost a wake-up socket pair per client. Connections and names stay in
// each client's share, never in this handle.
CURLM* thread_multi()
{
    struct Multi {
        CURLM* handle = nullptr;
        Multi()
        {
            ensure_global_init();
            handle = curl_multi_init();
            // As many idle connections as an easy handle keeps by default.
            if (handle)
                curl_multi_setopt(handle, CURLMOPT_MAXCONNECTS, 5L);
        }
        ~Multi()
        {
            if (handle)
                curl_multi_cleanup(handle);
        }
    };
    thread_local Multi multi;
    return multi.handle;
}

// One transfer to its end, as curl_easy_perform runs it.
CURLcode perform(CURL* easy)
{
    auto* multi = thread_multi();
    if (!multi)
        return CURLE_OUT_OF_MEMORY;
    if (curl_multi_add_handle(multi, easy) != CURLM_OK)
        return CURLE_FAILED_INIT;
    std::optional<CURLcode> result;
    auto status = CURLM_OK;
    while (!result && status == CURLM_OK) {
        int running = 0;
        status = curl_multi_perform(multi, &running);
        int left = 0;
        while (auto* message = curl_multi_info_read(multi, &left)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
                result = message->data.result;
        }
        if (!result && status == CURLM_OK)
            status = curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    curl_multi_remove_handle(multi, easy);
    if (result)
        return *result;
    return status == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_BAD_FUNCTION_ARGUMENT;
}

Outcome outcome_of(CURLcode code, HeadReader const& reader, CURL* easy)
{
    if (reader.stopped)
        return Outcome::Stopped;
    switch (code) {
    case CURLE_OK:
        return reader.final_head ? Outcome::Complete : Outcome::FailedBeforeHead;
    case CURLE_TOO_MANY_REDIRECTS:
        return Outcome::RedirectFailed;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT: {
        long redirects = 0;
        curl_easy_getinfo(easy, CURLINFO_REDIRECT_COUNT, &redirects);
        return redirects > 0 ? Outcome::RedirectFailed : Outcome::BuilderFailure;
    }
    case CURLE_BAD_FUNCTION_ARGUMENT:
    case CURLE_NOT_BUILT_IN:
    case CURLE_UNKNOWN_OPTION:
        return Outcome::BuilderFailure;
    default:
        return reader.final_head ? Outcome::FailedInBody : Outcome::FailedBeforeHead;
    }
}

}

Outcome Client::exchange(Settings const& settings, Request const& request, Receiver& receiver)
{
    // A zero time-out has already run out; curl would read 0 as "no limit".
    if (settings.timeout_ms == 0)
        return Outcome::FailedBeforeHead;
    if (request.url.find('\0') != std::string::npos)
        return Outcome::BuilderFailure;

    CURL* easy = m_handle->easy.get();
    // The client's connections stay in its share, so later exchanges to the
    // same server reuse them; a handle fresh from create has nothing to reset.
    if (m_handle->used)
        curl_easy_reset(easy);
    m_handle->used = true;

    Slist fields;
    Slist proxy_fields;
    bool built = append_fields(fields, request.headers) && (!request.proxy_headers || append_fields(proxy_fields, *request.proxy_headers));
    for (auto name : request.withheld) {
        if (built && !has_field(request.headers, name))
            built = append(fields, (std::string(name) + ":").c_str());
    }
    if (!built)
        return Outcome::BuilderFailure;

    HeadReader reader { .receiver = receiver, .follows_redirects = settings.max_redirects.has_value() };
    Options options(easy);
    set_connection(options, settings, request.url);
    set_method_and_body(options, request);
    options.set(CURLOPT_SHARE, m_handle->share.get())
        .set(CURLOPT_URL, request.url.c_str())
        .set(CURLOPT_HTTPHEADER, fields.get())
        .set(CURLOPT_PROXYHEADER, proxy_fields.get())
        .set(CURLOPT_HEADEROPT, static_cast<long>(CURLHEADER_SEPARATE))
        .set(CURLOPT_HEADERFUNCTION, &on_header_line)
        .set(CURLOPT_HEADERDATA, &reader)
        .set(CURLOPT_WRITEFUNCTION, &on_body_data)
        .set(CURLOPT_WRITEDATA, &reader);
    auto code = options.ok() ? perform(easy) : CURLE_BAD_FUNCTION_ARGUMENT;
    // The field lists must outlive the transfer; drop curl's pointers to them now.
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(easy, CURLOPT_PROXYHEADER, nullptr);
    return outcome_of(code, reader, easy);
}

}
