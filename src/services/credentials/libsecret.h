#pragma once

// libsecret, for the credential store's .cpp files only.

#include <libsecret/secret.h>
#include <string>

namespace korvane::services::credentials {

// Items of this schema hold the user name and the password together as the
// secret, so a save replaces both at once and a read finds both.
inline SecretSchema const* git_credentials_schema()
{
    static SecretSchema const schema = [] {
        SecretSchema made {};
        made.name = "com.korvane.app.GitCredentials";
        made.flags = SECRET_SCHEMA_NONE;
        made.attributes[0] = { "key", SECRET_SCHEMA_ATTRIBUTE_STRING };
        return made;
    }();
    return &schema;
}

// libsecret's errors carry D-Bus and keyring reasons, never item contents.
inline std::string to_error_text(GError const* error)
{
    return std::string("credential store: ") + (error && error->message ? error->message : "the operation failed");
}

}
