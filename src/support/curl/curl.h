#pragma once

// The one place that names libcurl. Include only from .cpp files.

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace korvane::curl {

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;

struct ShareDeleter {
    void operator()(CURLSH* handle) const { curl_share_cleanup(handle); }
};
using Share = std::unique_ptr<CURLSH, ShareDeleter>;

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

// curl_global_init is not safe to race with itself or with the first
// easy handle, so every handle is made through here.
inline void ensure_global_init()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

inline Easy make_easy()
{
    ensure_global_init();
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

}
