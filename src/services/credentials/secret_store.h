#pragma once

#include "support/result.h"

#include <optional>
#include <string>

// The saved HTTPS git credentials: one entry of the desktop's Secret Service
// (GNOME Keyring, KWallet), never a file of ours. Calls block on D-Bus, so
// they belong on a worker thread.
namespace korvane::services::credentials {

// The one entry's name, kept as its "key" attribute.
inline constexpr char const* git_credentials_entry = "korvane.git.httpsAuth";

struct GitCredentials {
    std::string username;
    std::string password;
    // The scheme, host and port the credentials were saved for; they are
    // offered to no other. Empty in an entry that names none.
    std::string origin;
};

// Nothing when no entry is saved. Failures name the store's reason, never the secret.
Result<std::optional<GitCredentials>> read_git_credentials();
// Replaces the entry, if any, in one step.
Status<> write_git_credentials(GitCredentials const& credentials);
// Succeeds when there was nothing to delete.
Status<> delete_git_credentials();

}
