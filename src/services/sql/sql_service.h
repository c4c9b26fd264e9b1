#pragma once

#include "services/sql/migrations.h"

#include <string>
#include <vector>

namespace korvane::services {

// Registers "plugin:sql|load", "|execute", "|select" and "|close", and hands
// the service the migrations of one database URL; they are applied at the
// first load of that URL in this process. Calling it again for another URL
// adds that URL's list.
//
// Arguments, as the page sends them:
//   load    {"db": URL}                       -> URL
//   execute {"db": URL, "query": SQL, "values": [...]} -> {"rowsAffected": n, "lastInsertId": n}
//   select  {"db": URL, "query": SQL, "values": [...]} -> [{column: value, ...}, ...]
//   close   {"db": URL} or {}                 -> true
// Handles are per calling window: a window's calls on one URL share one
// connection and run in call order.
void register_sql_service(std::vector<Migration> migrations, std::string database_url);

// The page of a window went away (unloaded or reloaded): its open
// transactions are rolled back and its connections closed. Never blocks.
void sql_page_gone(std::string const& window_label);

}
