#include "http/client.h"

#include "support/text/ascii.h"

#include <charconv>
#include <new>
#include <string_view>

namespace korvane::http {

Client::Client(curl::Client client, curl::Settings settings, std::uint64_t max_body_bytes)
    : m_client(std::move(client))
    , m_settings(std::move(settings))
    , m_max_body_bytes(max_body_bytes)
{
}

Result<Client> Client::create(CertificateCheck check, std::uint64_t timeout_ms, std::uint64_t max_body_bytes)
{
    auto client = curl::Client::create();
    if (!client)
        return Err { std::string("builder error") };
    curl::Settings settings;
    settings.timeout_ms = timeout_ms;
    settings.verify_certificates = check == CertificateCheck::Verify;
    // The URL was normalised by our parser already; curl must not squash dot segments again.
    settings.path_as_given = true;
    return Client { std::move(*client), std::move(settings), max_body_bytes };
}

namespace {

// What one send keeps of its response: the first final head, and the body
// when the caller keeps it, up to the limit.
class Transfer final : public curl::Receiver {
public:
    Transfer(std::function<BodyHandling(ResponseHead const&)> const& on_head, std::uint64_t max_body_bytes, bool body_expected)
        : m_on_head(on_head)
        , m_max_body_bytes(max_body_bytes)
        , m_body_expected(body_expected)
    {
    }

    bool on_head(ResponseHead head, bool) override
    {
        if (m_head_done)
            return true;
        m_head = std::move(head);
        m_head_done = true;
        m_body_handling = m_on_head(m_head);
        if (m_body_handling == BodyHandling::Keep)
            prepare_body();
        return !m_too_large;
    }

    bool on_body(std::string_view bytes) override
    {
        if (m_body_handling != BodyHandling::Keep)
            return true;
        if (bytes.size() > m_max_body_bytes - m_body.size()) {
            m_too_large = true;
            return false;
        }
        make_room(bytes.size());
        m_body.append(bytes);
        return true;
    }

    bool too_large() const { return m_too_large; }
    ResponseHead& head() { return m_head; }
    std::string& body() { return m_body; }

private:
    void reserve(size_t bytes)
    {
        try {
            m_body.reserve(bytes);
        } catch (std::bad_alloc const&) {
            // Where address space is committed up front, the body grows as it comes instead.
        }
    }

    // Sizes the body's buffer once from the announced length, or finds that
    // the body would be larger than may be kept. 204 and 304 answers have no
    // body whatever their Content-Length says.
    void prepare_body()
    {
        if (!m_body_expected || m_head.status == 204 || m_head.status == 304)
            return;
        for (auto const& [name, value] : m_head.headers) {
            if (!text::equals_ignoring_ascii_case(name, "content-length"))
                continue;
            std::uint64_t length = 0;
            auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
            if (error == std::errc::result_out_of_range || (error == std::errc() && length > m_max_body_bytes)) {
                m_too_large = true;
                return;
            }
            // The whole body then lands in this one block; the cap bounds what a
            // server that promises more than it sends can make us reserve.
            if (error == std::errc() && end == value.data() + value.size())
                reserve(static_cast<size_t>(length));
            return;
        }
    }

    // A body of unknown length past this size gets a buffer of the largest
    // size it may reach, at once. Its pages are only taken as bytes arrive,
    // while doubling would hold the old buffer beside one of twice its size,
    // up to three times the limit at the last step.
    static constexpr size_t largest_doubling = 16 << 20;

    void make_room(size_t count)
    {
        auto needed = m_body.size() + count;
        if (needed <= m_body.capacity() || needed <= largest_doubling)
            return;
        reserve(static_cast<size_t>(m_max_body_bytes));
    }

    std::function<BodyHandling(ResponseHead const&)> const& m_on_head;
    std::uint64_t m_max_body_bytes;
    // A HEAD request gets a Content-Length but no body.
    bool m_body_expected;
    ResponseHead m_head {};
    bool m_head_done = false;
    BodyHandling m_body_handling = BodyHandling::Keep;
    bool m_too_large = false;
    std::string m_body {};
};

// Fields curl would otherwise add of its own that the caller never asked for.
constexpr std::string_view withheld_fields[] = { "Expect", "Content-Type" };

}

SendResult Client::send(OutgoingRequest const& request, std::function<BodyHandling(ResponseHead const&)> const& on_head)
{
    auto const& method = request.method;
    // POST, PUT and PATCH without a body still say Content-Length: 0.
    bool payload_method = method == "POST" || method == "PUT" || method == "PATCH";
    auto body = request.body ? request.body : payload_method ? std::optional<std::string_view>("") : std::nullopt;

    Transfer transfer(on_head, m_max_body_bytes, method != "HEAD");
    curl::Request outgoing { .method = method, .url = request.url, .headers = request.headers, .proxy_headers = nullptr, .withheld = withheld_fields, .body = body };
    auto outcome = m_client.exchange(m_settings, outgoing, transfer);

    SendResult result;
    result.head = std::move(transfer.head());
    if (transfer.too_large()) {
        result.outcome = SendOutcome::BodyTooLarge;
        return result;
    }
    result.body = std::move(transfer.body());
    switch (outcome) {
    case curl::Outcome::Complete:
        result.outcome = SendOutcome::Complete;
        break;
    case curl::Outcome::FailedInBody:
        result.outcome = SendOutcome::FailedInBody;
        break;
    case curl::Outcome::BuilderFailure:
        result.outcome = SendOutcome::BuilderFailure;
        break;
    case curl::Outcome::FailedBeforeHead:
    case curl::Outcome::RedirectFailed:
    case curl::Outcome::Stopped:
        result.outcome = SendOutcome::FailedBeforeHead;
        break;
    }
    return result;
}

}
