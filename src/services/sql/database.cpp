#include "services/sql/database.h"

#include "services/sql/sqlite.h"

#include <cctype>
#include <limits>
#include <string_view>

namespace korvane::sql {

namespace {

struct Attachments {
    // Set while a plain VACUUM steps: the engine then attaches an unnamed
    // temporary database of its own, the one attachment a connection makes.
    bool vacuum_running = false;
};

}

struct Database::Handle {
    ConnectionPtr connection;
    Attachments attachments;
};

namespace {

// Past the blanks, comments and semicolons that start the text.
char const* skip_blanks(char const* cursor, char const* end)
{
    while (cursor < end) {
        char c = *cursor;
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v' || c == ';') {
            ++cursor;
        } else if (c == '-' && cursor + 1 < end && cursor[1] == '-') {
            while (cursor < end && *cursor != '\n')
                ++cursor;
        } else if (c == '/' && cursor + 1 < end && cursor[1] == '*') {
            cursor += 2;
            while (cursor + 1 < end && !(cursor[0] == '*' && cursor[1] == '/'))
                ++cursor;
            cursor = cursor + 1 < end ? cursor + 2 : end;
        } else {
            break;
        }
    }
    return cursor;
}

// True when nothing but blanks, comments and semicolons is left, i.e. the
// statement just prepared is the last one of the text.
bool only_blanks_left(char const* cursor, char const* end) { return skip_blanks(cursor, end) == end; }

bool is_vacuum(sqlite3_stmt* statement)
{
    std::string_view text = sqlite3_sql(statement);
    char const* start = skip_blanks(text.data(), text.data() + text.size());
    std::string_view rest(start, static_cast<std::size_t>(text.data() + text.size() - start));
    constexpr std::string_view keyword = "vacuum";
    if (rest.size() < keyword.size())
        return false;
    for (std::size_t i = 0; i < keyword.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(rest[i])) != keyword[i])
            return false;
    }
    return rest.size() == keyword.size() || !(std::isalnum(static_cast<unsigned char>(rest[keyword.size()])) || rest[keyword.size()] == '_');
}

// A page's SQL stays inside its own file: ATTACH and VACUUM INTO would create
// or open files anywhere, so no attachment is allowed but the unnamed one a
// plain VACUUM makes.
int authorize(void* data, int action, char const* name, char const*, char const*, char const*)
{
    if (action == SQLITE_DETACH)
        return SQLITE_DENY;
    if (action == SQLITE_ATTACH) {
        bool const vacuum_running = static_cast<Attachments const*>(data)->vacuum_running;
        return vacuum_running && name && *name == '\0' ? SQLITE_OK : SQLITE_DENY;
    }
    return SQLITE_OK;
}

// Lets the engine attach its one temporary database while a plain VACUUM
// steps; outside it no attachment fits the limit at all.
class VacuumWindow {
public:
    VacuumWindow(sqlite3* connection, Attachments& attachments, bool open)
        : m_connection(connection)
        , m_attachments(attachments)
        , m_open(open)
    {
        if (!m_open)
            return;
        sqlite3_limit(m_connection, SQLITE_LIMIT_ATTACHED, 1);
        m_attachments.vacuum_running = true;
    }
    ~VacuumWindow()
    {
        if (!m_open)
            return;
        m_attachments.vacuum_running = false;
        sqlite3_limit(m_connection, SQLITE_LIMIT_ATTACHED, 0);
    }
    VacuumWindow(VacuumWindow const&) = delete;
    VacuumWindow& operator=(VacuumWindow const&) = delete;

private:
    sqlite3* m_connection;
    Attachments& m_attachments;
    bool m_open;
};

std::string count_mismatch_text(std::size_t wanted, std::size_t given)
{
    return "wrong number of values: the SQL has " + std::to_string(wanted) + " placeholder" + (wanted == 1 ? "" : "s")
        + " but " + std::to_string(given) + " value" + (given == 1 ? " was" : "s were") + " given";
}

// JSON integers bind as INTEGER, other numbers as REAL, booleans as 0/1,
// lists and objects as their JSON text.
int bind_value(sqlite3_stmt* statement, int index, json::Json const& value)
{
    switch (value.type()) {
    case json::Json::value_t::null:
    case json::Json::value_t::discarded:
        return sqlite3_bind_null(statement, index);
    case json::Json::value_t::boolean:
        return sqlite3_bind_int64(statement, index, value.get<bool>() ? 1 : 0);
    case json::Json::value_t::number_integer:
        return sqlite3_bind_int64(statement, index, value.get<std::int64_t>());
    case json::Json::value_t::number_unsigned: {
        auto number = value.get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return sqlite3_bind_int64(statement, index, static_cast<std::int64_t>(number));
        // Beyond INTEGER's range; SQLite itself reads such a literal as REAL.
        return sqlite3_bind_double(statement, index, static_cast<double>(number));
    }
    case json::Json::value_t::number_float:
        return sqlite3_bind_double(statement, index, value.get<double>());
    case json::Json::value_t::string: {
        // The values outlive the statement (run() finalises it before it returns), so SQLite reads the
        // text where it is rather than keeping a copy: a history row's snapshot is megabytes.
        auto const& text = value.get_ref<std::string const&>();
        return sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
    }
    case json::Json::value_t::binary:
    case json::Json::value_t::array:
    case json::Json::value_t::object: {
        auto text = json::to_compact_text(value);
        return sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    }
    return sqlite3_bind_null(statement, index);
}

json::OrderedJson column_value(sqlite3_stmt* statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return static_cast<std::int64_t>(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(statement, column);
    case SQLITE_TEXT: {
        auto const* text = reinterpret_cast<char const*>(sqlite3_column_text(statement, column));
        return std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
    }
    case SQLITE_BLOB: {
        auto const* bytes = static_cast<unsigned char const*>(sqlite3_column_blob(statement, column));
        auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
        auto list = json::OrderedJson::array();
        for (std::size_t i = 0; i < size; ++i)
            list.push_back(bytes[i]);
        return list;
    }
    default:
        return nullptr;
    }
}

json::OrderedJson row_object(sqlite3_stmt* statement)
{
    auto row = json::OrderedJson::object();
    int columns = sqlite3_column_count(statement);
    for (int column = 0; column < columns; ++column) {
        char const* name = sqlite3_column_name(statement, column);
        // A repeated name (two tables' `id` in a join) keeps its first place and the last value.
        row[name ? name : ""] = column_value(statement, column);
    }
    return row;
}

}

Database::Database(std::unique_ptr<Handle> handle)
    : m_handle(std::move(handle))
{
}

Database::Database(Database&&) noexcept = default;
Database& Database::operator=(Database&&) noexcept = default;
Database::~Database() = default;

Result<Database> Database::open(std::filesystem::path const& path)
{
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    ConnectionPtr connection(raw);
    if (rc != SQLITE_OK)
        return Err { error_text(connection.get()) };
    sqlite3_busy_timeout(connection.get(), busy_timeout_ms);
    sqlite3_extended_result_codes(connection.get(), 0);

    auto handle = std::make_unique<Handle>(Handle { std::move(connection), {} });
    sqlite3_set_authorizer(handle->connection.get(), authorize, &handle->attachments);
    sqlite3_limit(handle->connection.get(), SQLITE_LIMIT_ATTACHED, 0);
    Database database(std::move(handle));
    // Neither pragma writes to the file; the schema read is what notices a
    // file that is not a database (or is encrypted or truncated).
    TRY(database.run("PRAGMA foreign_keys = ON", json::Json::array(), RowHandling::Discard));
    TRY(database.run("SELECT count(*) FROM sqlite_master", json::Json::array(), RowHandling::Discard));
    return database;
}

Result<RunOutcome> Database::run(std::string_view sql, json::Json const& values, RowHandling rows)
{
    sqlite3* connection = m_handle->connection.get();
    RunOutcome outcome;
    std::size_t const value_count = values.is_array() ? values.size() : 0;
    std::size_t next_value = 0;

    char const* cursor = sql.data();
    char const* const end = sql.data() + sql.size();
    while (cursor < end) {
        sqlite3_stmt* raw = nullptr;
        char const* tail = nullptr;
        if (sqlite3_prepare_v2(connection, cursor, static_cast<int>(end - cursor), &raw, &tail) != SQLITE_OK)
            return Err { error_text(connection) };
        StatementPtr statement(raw);
        cursor = tail;
        if (!statement)
            continue;

        auto const wanted = static_cast<std::size_t>(sqlite3_bind_parameter_count(statement.get()));
        bool const last = only_blanks_left(cursor, end);
        std::size_t const left = value_count - next_value;
        if (wanted > left || (last && wanted != left))
            return Err { count_mismatch_text(next_value + wanted, value_count) };
        for (std::size_t i = 1; i <= wanted; ++i) {
            if (bind_value(statement.get(), static_cast<int>(i), values[next_value++]) != SQLITE_OK)
                return Err { error_text(connection) };
        }

        auto const changes_before = sqlite3_total_changes64(connection);
        VacuumWindow vacuum(connection, m_handle->attachments, is_vacuum(statement.get()));
        for (;;) {
            int step = sqlite3_step(statement.get());
            if (step == SQLITE_DONE)
                break;
            if (step != SQLITE_ROW)
                return Err { error_text(connection) };
            if (rows == RowHandling::Collect)
                outcome.rows.push_back(row_object(statement.get()));
        }
        // sqlite3_changes keeps the count of the last INSERT/UPDATE/DELETE,
        // so count it only when this statement changed something.
        if (sqlite3_total_changes64(connection) != changes_before)
            outcome.rows_affected += sqlite3_changes64(connection);
    }
    if (next_value != value_count)
        return Err { count_mismatch_text(next_value, value_count) };
    outcome.last_insert_id = sqlite3_last_insert_rowid(connection);
    return outcome;
}

Status<> Database::exec_script(std::string const& sql)
{
    char* message = nullptr;
    if (sqlite3_exec(m_handle->connection.get(), sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message ? message : error_text(m_handle->connection.get());
        sqlite3_free(message);
        return Err { text };
    }
    return Empty {};
}

bool Database::in_transaction() const
{
    return sqlite3_get_autocommit(m_handle->connection.get()) == 0;
}

void Database::roll_back_open_transaction()
{
    if (in_transaction())
        sqlite3_exec(m_handle->connection.get(), "ROLLBACK", nullptr, nullptr, nullptr);
}

}
