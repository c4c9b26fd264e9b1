/*
 * Makes the run's access token from kernel random bytes and compares tokens without an early exit.
 */
#include "host/serve/token.h"

#include <cerrno>
#include <cstring>
#include <sys/random.h>

namespace korvane::host::serve {

Result<std::string> make_token()
{
    unsigned char bytes[32];
    size_t filled = 0;
    // getrandom may return fewer bytes than asked or be interrupted, so the loop fills the rest
    // and retries on EINTR.
    while (filled < sizeof bytes) {
        auto count = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return Err { std::string("no random bytes for the token: ") + std::strerror(errno) };
        }
        filled += static_cast<size_t>(count);
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string token;
    for (auto byte : bytes) {
        // Each byte becomes two hex digits, high nibble first: 0xA7 gives a7.
        token += digits[byte >> 4];
        token += digits[byte & 15];
    }
    return token;
}

bool equal_in_constant_time(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

}
