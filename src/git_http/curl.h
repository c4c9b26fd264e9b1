#pragma once

// The one place in git_http that names libcurl. Include only from .cpp files.

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace korvane::git_http::curl {

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

// curl_global_init must run once before the first handle of the process.
inline Easy make_easy()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    return Easy { curl_easy_init() };
}

// Appends one line; false when curl could not allocate.
inline bool append(Slist& list, char const* line)
{
    auto* grown = curl_slist_append(list.get(), line);
    if (!grown)
        return false;
    (void)list.release();
    list.reset(grown);
    return true;
}

// The step of an exchange that a failure belongs to, in the words the page
// is given ("builder error", "error sending request", …).
enum class FailureKind {
    Builder,
    Send,
    Redirect,
    Body,
};

inline FailureKind failure_kind(CURLcode code, bool final_head_received, long redirects_followed)
{
    switch (code) {
    case CURLE_TOO_MANY_REDIRECTS:
        return FailureKind::Redirect;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return redirects_followed > 0 ? FailureKind::Redirect : FailureKind::Builder;
    case CURLE_BAD_FUNCTION_ARGUMENT:
    case CURLE_NOT_BUILT_IN:
    case CURLE_UNKNOWN_OPTION:
        return FailureKind::Builder;
    default:
        return final_head_received ? FailureKind::Body : FailureKind::Send;
    }
}

}
