#include "support/json/message.h"

#include "support/json/event_parser.h"

namespace korvane::json {

namespace {

// Builds the tree from the parser's events as the library's own builder
// does, except that a container deeper than the bound is not built: only
// its levels are counted until it closes. The library's builder keeps a
// pointer per open level, eight bytes per `[` of the text, before anything
// could refuse it; this one keeps at most the bound's worth.
class BoundedBuilder final : public Events {
public:
    explicit BoundedBuilder(Message& message)
        : m_message(message)
    {
    }

    bool null() override { return add(Json(nullptr)); }
    bool boolean(bool value) override { return add(Json(value)); }
    bool number_integer(std::int64_t value) override { return add(Json(value)); }
    bool number_unsigned(std::uint64_t value) override { return add(Json(value)); }
    bool number_float(double value) override { return add(Json(value)); }
    bool string(std::string& value) override { return add(Json(std::move(value))); }

    bool start_object() override { return open(Json::object()); }
    bool end_object() override { return close(); }
    bool start_array() override { return open(Json::array()); }
    bool end_array() override { return close(); }

    bool key(std::string& name) override
    {
        if (m_skipped_levels > 0)
            return true;
        // Depth 1: a member of the message object.
        if (m_open.size() == 1)
            m_member = name;
        m_key = std::move(name);
        return true;
    }

private:
    bool add(Json value)
    {
        if (m_skipped_levels == 0)
            place(std::move(value));
        return true;
    }

    // The message object opens at depth 0 and a member's value at depth 1,
    // so a container's depth is its level within its member.
    bool open(Json container)
    {
        if (m_skipped_levels > 0 || m_open.size() > max_nesting_depth) {
            if (m_skipped_levels++ == 0 && (m_message.too_deep.empty() || m_message.too_deep.back() != m_member))
                m_message.too_deep.push_back(m_member);
            return true;
        }
        m_open.push_back(place(std::move(container)));
        return true;
    }

    bool close()
    {
        if (m_skipped_levels > 0)
            --m_skipped_levels;
        else
            m_open.pop_back();
        return true;
    }

    // Stores a value in the innermost open container (or as the root). The
    // pointers held in m_open stay valid: nothing is added to a container
    // while one of its children is open.
    Json* place(Json value)
    {
        if (m_open.empty()) {
            m_message.members = std::move(value);
            return &m_message.members;
        }
        auto& parent = *m_open.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        auto& slot = parent[m_key];
        slot = std::move(value);
        return &slot;
    }

    Message& m_message;
    std::vector<Json*> m_open;
    std::size_t m_skipped_levels = 0;
    std::string m_key;
    std::string m_member;
};

}

std::string too_deep_text()
{
    return "nesting deeper than " + std::to_string(max_nesting_depth) + " levels";
}

Message parse_message(std::string_view text)
{
    Message message;
    BoundedBuilder builder(message);
    bool const parsed = parse_events(text, builder);
    if (!parsed || !message.members.is_object()) {
        message.members = Json(Json::value_t::discarded);
        message.too_deep.clear();
        return message;
    }
    // What was built of such a member is a truncated tree, not what was sent.
    for (auto const& name : message.too_deep)
        message.members.erase(name);
    return message;
}

}
