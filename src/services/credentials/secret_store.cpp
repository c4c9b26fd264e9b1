/*
 * Reads, writes and deletes the one Secret Service item that holds the saved git credentials,
 * finding it by the schema's "key" attribute set to git_credentials_entry. The secret is a compact
 * JSON record of username, password and an optional origin, so one store call replaces all of them
 * together. Each call blocks on libsecret's synchronous API and turns a GError into the text from
 * to_error_text.
 */
#include "services/credentials/secret_store.h"

#include "services/credentials/libsecret.h"
#include "support/json/json.h"

namespace korvane::services::credentials {

namespace {

// The label the store shows beside the item; it carries no secret.
constexpr char const* item_label = "Korvane git HTTPS credentials";

// The NULL that ends libsecret's attribute lists, typed for the varargs.
char const* const end_of_attributes = nullptr;

}

Result<std::optional<GitCredentials>> read_git_credentials()
{
    g_autoptr(GError) error = nullptr;
    // The lookup sets error only when the store fails; a missing item leaves both error and secret
    // null, which the next check answers with an empty optional.
    gchar* secret = secret_password_lookup_sync(git_credentials_schema(), nullptr, &error, "key", git_credentials_entry, end_of_attributes);
    if (error)
        return Err { to_error_text(error) };
    if (!secret)
        return std::optional<GitCredentials> {};
    // The text is parsed before the store's buffer is freed, so nothing reads the buffer
    // afterwards.
    auto stored = json::parse_or_discarded(secret);
    // Wipes and frees the store's copy.
    secret_password_free(secret);
    // Both fields must be strings; an item of any other shape is an error rather than an empty
    // result, and the message names the entry but none of its contents.
    if (!stored.is_object() || !stored.contains("username") || !stored["username"].is_string() || !stored.contains("password") || !stored["password"].is_string())
        return Err { std::string("credential store: the entry ") + git_credentials_entry + " is not in the form this program saves" };
    std::string origin;
    if (stored.contains("origin") && stored["origin"].is_string())
        origin = stored["origin"].get<std::string>();
    return std::optional<GitCredentials> { GitCredentials { stored["username"].get<std::string>(), stored["password"].get<std::string>(), std::move(origin) } };
}

Status<> write_git_credentials(GitCredentials const& credentials)
{
    json::OrderedJson record;
    record["username"] = credentials.username;
    record["password"] = credentials.password;
    // An empty origin is left out of the record, and a read gives an empty origin back for it.
    if (!credentials.origin.empty())
        record["origin"] = credentials.origin;
    auto secret = json::to_compact_text(record);
    g_autoptr(GError) error = nullptr;
    // Storing with the same attributes replaces the existing item in the default collection.
    bool stored = secret_password_store_sync(git_credentials_schema(), SECRET_COLLECTION_DEFAULT, item_label, secret.c_str(), nullptr, &error, "key", git_credentials_entry, end_of_attributes);
    // Both are checked because a false return may come without a GError, in which case
    // to_error_text falls back to its generic reason.
    if (!stored || error)
        return Err { to_error_text(error) };
    return Empty {};
}

Status<> delete_git_credentials()
{
    g_autoptr(GError) error = nullptr;
    // False without an error means there was no entry, which is what was asked for.
    secret_password_clear_sync(git_credentials_schema(), nullptr, &error, "key", git_credentials_entry, end_of_attributes);
    if (error)
        return Err { to_error_text(error) };
    return Empty {};
}

}
