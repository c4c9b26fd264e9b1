#pragma once

// The saved HTTPS git credentials, kept in the desktop's Secret Service:
//
//   plugin:credentials|get    {}                                  -> {"username","password"[,"origin"]} | null
//   plugin:credentials|set    {"username": text, "password": text[, "origin": text]} -> null
//   plugin:credentials|delete {}                                  -> null
//
// `get` answers null when nothing is saved, when the saved password is
// empty, and when the store cannot be read (the reason goes to standard
// error). `set` and `delete` reject with the store's reason when it refuses.
// `origin` (scheme, host and port) is kept with the entry so the page can
// offer the credentials to that origin alone.
// The secret is never written to a file, the database or a log.
namespace korvane::services::credentials {

void register_credentials_service();

}
