#pragma once

#include "http/records.h"
#include "http/request_parts.h"
#include "support/url/url.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane::http {

// 301, 302, 303, 307 and 308; every other status is final.
bool is_redirect_status(std::uint16_t status);

// What one hop sends, as a redirect may change it.
struct HopRequest {
    std::string method;
    std::optional<std::string> body;
    std::string body_type;
    HeaderMap headers;
};

// Method and body rewriting for a followed redirect.
// https://fetch.spec.whatwg.org/#http-redirect-fetch (step 12)
void rewrite_for_redirect(std::uint16_t status, HopRequest& hop);

// Credentials stay with the origin they were given for: a hop to another
// scheme, host or port drops them for the rest of the call.
// https://fetch.spec.whatwg.org/#http-redirect-fetch (step 13)
void drop_credentials_on_origin_change(url::URL const& from, url::URL const& to, HeaderMap& headers);

// The fields of one send after the first: the carried fields with the Cookie
// field rebuilt from the cookies this exchange received.
// https://www.rfc-editor.org/rfc/rfc6265#section-5.4
HeaderFields apply_cookie_header(HeaderMap const& carried, std::vector<SetCookieEntry> const& cookies, url::URL const& target);

}
