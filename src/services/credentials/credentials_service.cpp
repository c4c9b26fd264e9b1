/*
 * Registers the get, set and delete commands for saved git credentials. Each store call is posted
 * to one SerialWork queue, which a blocking task drains in posting order; the reply travels with
 * the queued work and is called from there. set checks its arguments on the calling thread first,
 * so a bad call is rejected without waiting behind store work.
 */
#include "services/credentials/credentials_service.h"

#include "calls/service_registry.h"
#include "services/credentials/secret_store.h"
#include "support/json/record_reader.h"
#include "support/log/log.h"
#include "support/tasks/task_pool.h"

#include <deque>
#include <mutex>

namespace korvane::services::credentials {

namespace {

using json::Json;

// Store calls run one at a time, in the order the page made them, so a
// save followed by a read or a delete never overtakes it.
class SerialWork {
public:
    // Only a post that finds no drain running spawns one; later posts just join the queue.
    void post(std::function<void()> work)
    {
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(work));
            if (m_draining)
                return;
            m_draining = true;
        }
        tasks::spawn_blocking([this] { drain(); });
    }

private:
    void drain()
    {
        for (;;) {
            std::function<void()> work;
            {
                std::lock_guard lock(m_mutex);
                // m_draining is cleared under the same lock as the empty check. A concurrent post
                // therefore either lands before this check and is run, or sees false and spawns a
                // new drain.
                if (m_queue.empty()) {
                    m_draining = false;
                    return;
                }
                work = std::move(m_queue.front());
                m_queue.pop_front();
            }
            // Work runs outside the lock, so posts are not held up by a slow store call.
            work();
        }
    }

    std::mutex m_mutex;
    std::deque<std::function<void()>> m_queue;
    bool m_draining = false;
};

SerialWork& store_work()
{
    // Never destroyed: a drain may still run while the process exits.
    static auto* instance = new SerialWork;
    return *instance;
}

Result<std::string> text_argument(Json const& arguments, char const* key)
{
    // The detail always names command `set`; set_credentials is the only caller.
    auto invalid = [&](std::string const& detail) {
        return Err { "invalid args `" + std::string(key) + "` for command `set`: " + detail };
    };
    // A non-object argument, a missing key and a null value all give the same missing-key detail.
    if (!arguments.is_object() || !arguments.contains(key) || arguments[key].is_null())
        return invalid("command set missing required key " + std::string(key));
    if (!arguments[key].is_string())
        return invalid(json::invalid_type(arguments[key], "a string"));
    return arguments[key].get<std::string>();
}

void get_credentials(Invocation invocation)
{
    store_work().post([reply = std::move(invocation.reply)] {
        auto saved = read_git_credentials();
        if (saved.is_error()) {
            // The reason comes from D-Bus or the keyring, never from the entry.
            log::line("credentials", "the saved git credentials could not be read: " + saved.error());
            reply(Reply::resolve("null"));
            return;
        }
        auto const& credentials = saved.value();
        // A saved entry with an empty password is answered as no entry.
        if (!credentials || credentials->password.empty()) {
            reply(Reply::resolve("null"));
            return;
        }
        json::OrderedJson answer;
        answer["username"] = credentials->username;
        answer["password"] = credentials->password;
        // origin is left out of the answer when it is empty.
        if (!credentials->origin.empty())
            answer["origin"] = credentials->origin;
        reply(Reply::resolve(json::to_compact_text(answer)));
    });
}

void set_credentials(Invocation invocation)
{
    auto username = text_argument(invocation.arguments, "username");
    if (username.is_error()) {
        invocation.reply(Reply::reject(username.error()));
        return;
    }
    auto password = text_argument(invocation.arguments, "password");
    if (password.is_error()) {
        invocation.reply(Reply::reject(password.error()));
        return;
    }
    std::string origin;
    // origin is optional: absent or null leaves it empty, while any other non-string value is
    // rejected.
    if (invocation.arguments.contains("origin") && !invocation.arguments["origin"].is_null()) {
        auto given = text_argument(invocation.arguments, "origin");
        if (given.is_error()) {
            invocation.reply(Reply::reject(given.error()));
            return;
        }
        origin = given.release_value();
    }
    GitCredentials credentials { username.release_value(), password.release_value(), std::move(origin) };
    store_work().post([reply = std::move(invocation.reply), credentials = std::move(credentials)] {
        auto written = write_git_credentials(credentials);
        reply(written.is_error() ? Reply::reject(written.error()) : Reply::resolve("null"));
    });
}

void delete_credentials(Invocation invocation)
{
    store_work().post([reply = std::move(invocation.reply)] {
        auto deleted = delete_git_credentials();
        reply(deleted.is_error() ? Reply::reject(deleted.error()) : Reply::resolve("null"));
    });
}

}

void register_credentials_service()
{
    register_command("plugin:credentials|get", get_credentials);
    register_command("plugin:credentials|set", set_credentials);
    register_command("plugin:credentials|delete", delete_credentials);
}

}
