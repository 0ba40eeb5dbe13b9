// board_store.cpp -- SQLite and PostgreSQL behind one set of operations. Statements are written once, with $1..$n
// placeholders, and prepared on each connection at their first use; every value is bound, never spliced.
// Files are kept as base64 text, which both databases hold the same way.
#include "board/board_store.h"

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <libpq-fe.h>
#include <map>
#include <mutex>
#include <sqlite3.h>
#include <sys/stat.h>

#include "board/board_codec.h"

// Runs the board's SQL on a fixed pool of connections, to whichever of the two databases
// open_store chose. An operation borrows a connection, hands its statement and text parameters to
// query, and turns the text rows that come back into the caller's structs. Operations that write
// take a WriteTurn before they borrow, so a waiting writer does not keep a connection from the
// readers. open_store has to succeed before the other operations are called, since an empty pool
// would make them wait for ever. close_store deletes the connections, borrowed ones too, so it
// must come after the last operation has returned.
struct Connection {
    sqlite3 *lite;
    PGconn *pg;
    std::map<const char *, sqlite3_stmt *> lite_statements;
    std::map<const char *, std::string> pg_names;
};

typedef std::vector<std::vector<std::string>> Rows;

// A ninth caller at the same moment waits in take_connection until one of the eight connections
// comes back. BUSY_WAIT_MS is how long SQLite itself retries when another process holds the file's
// lock.
enum { POOL_SIZE = 8, BUSY_WAIT_MS = 10000 };
// pool owns the connections from open_store to close_store; idle points to those of them that
// nobody has borrowed, and is guarded by pool_lock.
static std::vector<Connection *> pool, idle;
static std::mutex pool_lock;
static std::condition_variable pool_freed;
// Set once at the start of open_store, before the first connection is made; from then on it
// decides which of a Connection's two handles is in use.
static bool postgres;
static int prepared_count;

// ---- connections ----

static Connection *take_connection()
{
    std::unique_lock<std::mutex> hold(pool_lock);
    // The wait lets go of pool_lock while it sleeps and tests idle again on waking, so a
    // connection that another thread took first is not handed out twice.
    pool_freed.wait(hold, [] { return !idle.empty(); });
    // The one returned last goes out first, so under light load the same few connections, with
    // their statements already prepared, do the work.
    Connection *connection = idle.back();
    idle.pop_back();
    return connection;
}

static void give_back(Connection *connection)
{
    {
        // The inner scope ends the lock before the notify, so the woken thread does not run
        // straight into a mutex that is still held.
        std::lock_guard<std::mutex> hold(pool_lock);
        idle.push_back(connection);
    }
    pool_freed.notify_one();
}

// SQLite takes one writer at a time and makes a second wait in sleeps of up to 100 ms: this process's writers
// take turns here first, so none of them meets the database's lock. (PostgreSQL writes rows side by side.) The
// turn is taken before a connection, so no writer holds one while it waits.
static std::mutex sqlite_writes;
struct WriteTurn {
    // Deferred, because a plain unique_lock would lock at construction, for PostgreSQL too. The
    // destructor unlocks only if the lock was taken.
    std::unique_lock<std::mutex> turn{sqlite_writes, std::defer_lock};
    WriteTurn()
    {
        if (!postgres)
            turn.lock();
    }
};

// One connection for the length of a scope.
struct Borrowed {
    // Declare it after WriteTurn: locals are destroyed in reverse, so the connection is back in
    // the pool before the next writer gets its turn and looks for one.
    Connection *connection = take_connection();
    ~Borrowed() { give_back(connection); }
};

// Runs one statement; its rows (NULL as "") in `rows` when given, the rows it changed in `changed`.
static bool query(Connection *connection, const char *sql, const std::vector<std::string> &params, Rows *rows = nullptr,
                  int *changed = nullptr)
{
    // Cleared before anything can fail, so a failed statement does not leave the caller with rows
    // from an earlier one.
    if (rows)
        rows->clear();
    if (postgres) {
        // The key is the address of the SQL text, not its content. Statements must therefore be
        // literals or statics that live as long as the connection; a reused buffer would find the
        // statement prepared for its earlier text.
        std::string &name = connection->pg_names[sql];
        if (name.empty()) {
            name = "s" + std::to_string(++prepared_count);
            // No parameter types are given, so the server infers them from the columns and the
            // values can all travel as text.
            PGresult *made = PQprepare(connection->pg, name.c_str(), sql, 0, nullptr);
            const bool ok = PQresultStatus(made) == PGRES_COMMAND_OK;
            if (!ok)
                fprintf(stderr, "vorlake-board: %s", PQerrorMessage(connection->pg));
            PQclear(made);
            if (!ok) {
                // The lookup above already made an entry. Left in place, its name would pass for a
                // prepared statement at the next call; erased, the next call prepares afresh.
                connection->pg_names.erase(sql);
                return false;
            }
        }
        // These pointers lead into params, which outlives the call below, so nothing is copied.
        std::vector<const char *> values;
        for (const std::string &param : params)
            values.push_back(param.c_str());
        PGresult *result = PQexecPrepared(connection->pg, name.c_str(), (int)values.size(), values.data(), nullptr,
                                          nullptr, 0);
        const ExecStatusType status = PQresultStatus(result);
        const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
        if (!ok) {
            const char *state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
            if (!state || strcmp(state, "23505") != 0)   // a unique key taken is the caller's answer, not a fault
                fprintf(stderr, "vorlake-board: %s", PQerrorMessage(connection->pg));
            // changed tells two failures apart: -1 for a unique key already taken, 0 for any
            // other. add_player and add_shared_cave turn -1 into STORE_TAKEN.
            if (changed)
                *changed = state && strcmp(state, "23505") == 0 ? -1 : 0;
        } else {
            if (rows)
                for (int r = 0; r < PQntuples(result); r++) {
                    rows->emplace_back();
                    for (int c = 0; c < PQnfields(result); c++)
                        rows->back().push_back(PQgetvalue(result, r, c));
                }
            if (changed)
                *changed = atoi(PQcmdTuples(result));
        }
        PQclear(result);
        return ok;
    }
    // A reference into the map, so the prepare below fills the cached entry itself.
    sqlite3_stmt *&statement = connection->lite_statements[sql];
    if (!statement) {
        std::string lite_sql = sql;   // SQLite numbers its placeholders ?1..?n
        // Each dollar sign is replaced, so "$2" becomes "?2" and keeps its number. A statement can
        // therefore not hold a dollar sign for any other purpose.
        for (char &c : lite_sql)
            if (c == '$')
                c = '?';
        if (sqlite3_prepare_v3(connection->lite, lite_sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
            SQLITE_OK) {
            fprintf(stderr, "vorlake-board: %s\n", sqlite3_errmsg(connection->lite));
            connection->lite_statements.erase(sql);
            return false;
        }
    }
    // SQLite counts parameters from 1. Numbers are bound as text as well: the INTEGER columns they
    // are stored in or compared with convert them, so "12" meets the number 12. SQLITE_TRANSIENT
    // makes SQLite keep its own copy.
    for (size_t i = 0; i < params.size(); i++)
        sqlite3_bind_text(statement, (int)i + 1, params[i].data(), (int)params[i].size(), SQLITE_TRANSIENT);
    int step;
    // Stepped to the end even when the caller wants no rows, because a statement has succeeded
    // only once it reaches SQLITE_DONE.
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        if (!rows)
            continue;
        rows->emplace_back();
        for (int c = 0; c < sqlite3_column_count(statement); c++) {
            // Asked for before the byte count: this call converts an integer column to text, and
            // sqlite3_column_bytes then gives the length of that text. A NULL comes back as a null
            // pointer with length 0.
            const unsigned char *text = sqlite3_column_text(statement, c);
            rows->back().emplace_back(text ? (const char *)text : "", (size_t)sqlite3_column_bytes(statement, c));
        }
    }
    const bool ok = step == SQLITE_DONE;
    // The same convention as for PostgreSQL. SQLite reports a taken primary key and a taken UNIQUE
    // column under separate codes, and both count as -1; a broken foreign key gives 0.
    if (changed)
        *changed = ok ? sqlite3_changes(connection->lite) : sqlite3_extended_errcode(connection->lite) ==
                                                                    SQLITE_CONSTRAINT_UNIQUE ||
                                                                sqlite3_extended_errcode(connection->lite) ==
                                                                    SQLITE_CONSTRAINT_PRIMARYKEY
                                                            ? -1
                                                            : 0;
    if (!ok && (!changed || *changed != -1))
        fprintf(stderr, "vorlake-board: %s\n", sqlite3_errmsg(connection->lite));
    // The statement stays cached, so it must be reset before its next use. Until then it could
    // also keep its transaction, and with it a lock, open. The error code and message are read
    // above, before this call can disturb them.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return ok;
}

// ---- the schema ----

// Each version's statements, for each database; a new version is a new row, never a changed one.
struct Migration { int version; const char *lite, *pg; };
// Rows run from top to bottom, so a table stands before those that reference it: players, then
// caves, then runs. The index runs_board starts with the three columns read_board compares for
// equality; runs_pending holds only rows still pending, so it stays small however many runs are
// settled.
static const Migration migrations[] = {
    {1, "CREATE TABLE players (id INTEGER PRIMARY KEY, name TEXT NOT NULL, name_key TEXT NOT NULL UNIQUE,"
        " key_hash TEXT NOT NULL UNIQUE, created INTEGER NOT NULL)",
        "CREATE TABLE players (id BIGSERIAL PRIMARY KEY, name TEXT NOT NULL, name_key TEXT NOT NULL UNIQUE,"
        " key_hash TEXT NOT NULL UNIQUE, created BIGINT NOT NULL)"},
    {1, "CREATE TABLE caves (id TEXT PRIMARY KEY, name TEXT NOT NULL, sharer INTEGER REFERENCES players(id),"
        " campaign INTEGER NOT NULL DEFAULT 0, level TEXT NOT NULL, source TEXT NOT NULL DEFAULT '',"
        " par TEXT NOT NULL DEFAULT '', created INTEGER NOT NULL)",
        "CREATE TABLE caves (id TEXT PRIMARY KEY, name TEXT NOT NULL, sharer BIGINT REFERENCES players(id),"
        " campaign INTEGER NOT NULL DEFAULT 0, level TEXT NOT NULL, source TEXT NOT NULL DEFAULT '',"
        " par TEXT NOT NULL DEFAULT '', created BIGINT NOT NULL)"},
    {1, "CREATE TABLE runs (id INTEGER PRIMARY KEY, player INTEGER NOT NULL REFERENCES players(id),"
        " cave TEXT NOT NULL REFERENCES caves(id), file TEXT NOT NULL, status TEXT NOT NULL,"
        " reason TEXT NOT NULL DEFAULT '', steps INTEGER NOT NULL DEFAULT 0, crashes INTEGER NOT NULL DEFAULT 0,"
        " assisted INTEGER NOT NULL DEFAULT 0, created INTEGER NOT NULL)",
        "CREATE TABLE runs (id BIGSERIAL PRIMARY KEY, player BIGINT NOT NULL REFERENCES players(id),"
        " cave TEXT NOT NULL REFERENCES caves(id), file TEXT NOT NULL, status TEXT NOT NULL,"
        " reason TEXT NOT NULL DEFAULT '', steps INTEGER NOT NULL DEFAULT 0, crashes INTEGER NOT NULL DEFAULT 0,"
        " assisted INTEGER NOT NULL DEFAULT 0, created BIGINT NOT NULL)"},
    {1, "CREATE INDEX runs_board ON runs (cave, status, assisted, player, steps, crashes)",
        "CREATE INDEX runs_board ON runs (cave, status, assisted, player, steps, crashes)"},
    {1, "CREATE INDEX runs_pending ON runs (id) WHERE status = 'pending'",
        "CREATE INDEX runs_pending ON runs (id) WHERE status = 'pending'"},
};

static bool plain(Connection *connection, const char *sql)
{
    if (postgres) {
        PGresult *result = PQexec(connection->pg, sql);
        const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
        if (!ok)
            fprintf(stderr, "vorlake-board: %s", PQerrorMessage(connection->pg));
        PQclear(result);
        return ok;
    }
    char *message = nullptr;
    const bool ok = sqlite3_exec(connection->lite, sql, nullptr, nullptr, &message) == SQLITE_OK;
    if (!ok)
        fprintf(stderr, "vorlake-board: %s\n", message ? message : "?");
    // Freeing a null message does nothing, so success needs no branch of its own.
    sqlite3_free(message);
    return ok;
}

static bool begin(Connection *connection)
{
    // IMMEDIATE takes SQLite's write lock at the start, where the busy timeout can wait for it. A
    // plain BEGIN would take it at the first write, and could fail in the middle of the
    // transaction.
    return plain(connection, postgres ? "BEGIN" : "BEGIN IMMEDIATE");
}

static bool migrate(Connection *connection, std::string *error)
{
    // Two servers starting on one database migrate one after the other.
    if (!begin(connection) || (postgres && !plain(connection, "SELECT pg_advisory_xact_lock(8620)")) ||
        !plain(connection, "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)")) {
        *error = "the database cannot be read";
        // Ending the transaction also releases the advisory lock, which lasts exactly as long as
        // the transaction does.
        plain(connection, "ROLLBACK");
        return false;
    }
    Rows rows;
    query(connection, "SELECT version FROM schema_version", {}, &rows);
    // schema_version holds a single row. On a new database there is none, so version is 0 and the
    // rows marked 1 all run; at the next start version is 1 and none of them does.
    int version = rows.empty() ? 0 : atoi(rows[0][0].c_str());
    // Refused before any change, as this server's statements may not fit tables laid out by a
    // later one.
    if (version > SCHEMA_VERSION) {
        *error = "the database was made by a newer server (schema " + std::to_string(version) + ")";
        plain(connection, "ROLLBACK");
        return false;
    }
    bool ok = true;
    // After the first failure ok keeps the remaining rows from running. Both databases can roll
    // back CREATE statements, so a half-made schema does not remain.
    for (const Migration &migration : migrations)
        if (migration.version > version && ok)
            ok = plain(connection, postgres ? migration.pg : migration.lite);
    // rows still tells whether a version row existed: a new database gets its first one, an older
    // one has it changed.
    if (ok && rows.empty())
        ok = query(connection, "INSERT INTO schema_version (version) VALUES ($1)", {std::to_string(SCHEMA_VERSION)});
    else if (ok)
        ok = query(connection, "UPDATE schema_version SET version = $1", {std::to_string(SCHEMA_VERSION)});
    if (!ok || !plain(connection, "COMMIT")) {
        plain(connection, "ROLLBACK");
        *error = "the schema cannot be brought up to date";
        return false;
    }
    return true;
}

static Connection *connect(const std::string &data_folder, const std::string &database, std::string *error)
{
    Connection *connection = new Connection{nullptr, nullptr, {}, {}};
    if (postgres) {
        connection->pg = PQconnectdb(database.c_str());
        // PQconnectdb hands back an object even when it fails. It carries the message, so that is
        // copied before PQfinish frees it.
        if (PQstatus(connection->pg) != CONNECTION_OK) {
            *error = PQerrorMessage(connection->pg);
            PQfinish(connection->pg);
            delete connection;
            return nullptr;
        }
        // Silences notices, such as the one CREATE TABLE IF NOT EXISTS gives at each start after
        // the first. The result is ignored because only the log depends on it.
        plain(connection, "SET client_min_messages = warning");
        return connection;
    }
    const std::string path = data_folder + "/board.sqlite";
    // NOMUTEX leaves out SQLite's own locking of the connection, so two threads must not use one
    // at once; the pool sees to that by lending each to one borrower at a time. A failed open may
    // still leave a handle, which holds the message and has to be closed.
    if (sqlite3_open_v2(path.c_str(), &connection->lite, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        *error = path + ": " + sqlite3_errmsg(connection->lite);
        sqlite3_close(connection->lite);
        delete connection;
        return nullptr;
    }
    // Needed although WriteTurn orders this process's writers: another process may have the same
    // file open.
    sqlite3_busy_timeout(connection->lite, BUSY_WAIT_MS);
    // A 201 or 202 is said only after the row is on the disk: WAL with a sync at every commit.
    if (!plain(connection, "PRAGMA journal_mode = WAL") || !plain(connection, "PRAGMA synchronous = FULL") ||
        !plain(connection, "PRAGMA foreign_keys = ON")) {
        *error = path + ": cannot be set up";
        sqlite3_close(connection->lite);
        delete connection;
        return nullptr;
    }
    return connection;
}

// The folder and its parents, as mkdir -p.
static bool make_folder(const std::string &folder)
{
    // Starts at 1 so that the root of an absolute path is not tried as an empty name. "/srv/board"
    // gives "/srv" at 4 and "/srv/board" at 10. A part that already exists is passed over.
    for (size_t at = 1; at <= folder.size(); at++)
        if (at == folder.size() || folder[at] == '/') {
            const std::string part = folder.substr(0, at);
            if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
                return false;
        }
    return true;
}

bool open_store(const std::string &data_folder, const std::string &database, std::string *error)
{
    postgres = !database.empty();
    // rfind with position 0 can match only at the start, so this is a prefix test.
    if (postgres && database.rfind("postgresql://", 0) != 0 && database.rfind("postgres://", 0) != 0) {
        *error = "the database is no postgresql:// URL";
        return false;
    }
    if (!postgres && !make_folder(data_folder)) {
        *error = data_folder + ": cannot be made";
        return false;
    }
    // connect leaves error filled when it fails. The first connection migrates before the second
    // is opened, so the others find the schema complete.
    for (int i = 0; i < POOL_SIZE; i++) {
        Connection *connection = connect(data_folder, database, error);
        if (!connection) {
            close_store();
            return false;
        }
        if (i == 0 && !migrate(connection, error)) {
            // Not in the pool yet at this point; added so that close_store frees it along with its
            // statements.
            pool.push_back(connection);
            close_store();
            return false;
        }
        pool.push_back(connection);
    }
    // Filled only when all connections are open, so a failed start leaves nothing to borrow.
    idle = pool;
    return true;
}

void close_store()
{
    // Statements go first, because sqlite3_close refuses a connection that still has some. For
    // PostgreSQL the map is empty, and PQfinish ends the session together with its prepared
    // statements.
    for (Connection *connection : pool) {
        for (auto &statement : connection->lite_statements)
            sqlite3_finalize(statement.second);
        if (connection->lite)
            sqlite3_close(connection->lite);
        if (connection->pg)
            PQfinish(connection->pg);
        delete connection;
    }
    pool.clear();
    idle.clear();
}

// ---- players ----

StoreResult add_player(const std::string &name, const std::string &key_hash, long long now, long long *player)
{
    WriteTurn turn;
    Borrowed use;
    Rows rows;
    int changed = 0;
    // Two columns are unique, name_key and key_hash, and a clash on either gives STORE_TAKEN. The
    // database decides this in the insert itself, so two players asking for one name at the same
    // moment cannot both get it.
    if (!query(use.connection,
               "INSERT INTO players (name, name_key, key_hash, created) VALUES ($1, $2, $3, $4) RETURNING id",
               {name, name_key(name), key_hash, std::to_string(now)}, &rows, &changed))
        return changed == -1 ? STORE_TAKEN : STORE_FAILED;
    if (rows.empty())
        return STORE_FAILED;
    *player = atoll(rows[0][0].c_str());
    return STORE_DONE;
}

bool find_player(const std::string &key_hash, long long *player, std::string *name)
{
    Borrowed use;
    Rows rows;
    // The row found is compared once more through same_secret before the player is accepted.
    if (!query(use.connection, "SELECT id, name, key_hash FROM players WHERE key_hash = $1", {key_hash}, &rows) ||
        rows.empty() || !same_secret(rows[0][2], key_hash))
        return false;
    *player = atoll(rows[0][0].c_str());
    *name = rows[0][1];
    return true;
}

// ---- caves ----

bool add_campaign_cave(const std::string &id, int number, const std::string &level, long long now)
{
    WriteTurn turn;
    Borrowed use;
    // A cave already stored counts as success and keeps its old row. The sharer stays NULL, which
    // find_cave and list_caves give back as an empty name.
    return query(use.connection,
                 "INSERT INTO caves (id, name, campaign, level, created) VALUES ($1, $2, $3, $4, $5)"
                 " ON CONFLICT (id) DO NOTHING",
                 {id, "Cave " + std::to_string(number), std::to_string(number), base64_encode(level), std::to_string(now)});
}

StoreResult add_shared_cave(const StoredCave &cave, long long sharer, int steps, int crashes, long long now,
                            long long *run)
{
    WriteTurn turn;
    Borrowed use;
    Connection *connection = use.connection;
    // From here on each way out must commit or roll back: a connection returned with an open
    // transaction would carry it into the next borrower's work.
    if (!begin(connection))
        return STORE_FAILED;
    int changed = 0;
    Rows rows;
    const std::string when = std::to_string(now), who = std::to_string(sharer);
    // The cave goes in before its run, whose foreign key needs it. changed is passed so that a
    // cave id already present can be told from a fault.
    bool ok = query(connection,
                    "INSERT INTO caves (id, name, sharer, level, source, par, created) VALUES ($1, $2, $3, $4, $5, $6, $7)",
                    {cave.id, cave.name, who, base64_encode(cave.level), cave.source, cave.par, when}, nullptr, &changed);
    if (!ok) {
        plain(connection, "ROLLBACK");
        return changed == -1 ? STORE_TAKEN : STORE_FAILED;
    }
    // Stored as accepted at once and so not listed by pending_runs: the caller must have verified
    // the run before. assisted is a fixed 0.
    ok = query(connection,
               "INSERT INTO runs (player, cave, file, status, steps, crashes, assisted, created)"
               " VALUES ($1, $2, $3, 'accepted', $4, $5, 0, $6) RETURNING id",
               {who, cave.id, base64_encode(cave.run), std::to_string(steps), std::to_string(crashes), when}, &rows) &&
         !rows.empty();
    // If the run or the commit fails, the cave goes too, so a shared cave is not left without its
    // clearing run.
    if (!ok || !plain(connection, "COMMIT")) {
        plain(connection, "ROLLBACK");
        return STORE_FAILED;
    }
    *run = atoll(rows[0][0].c_str());
    return STORE_DONE;
}

bool find_cave(const std::string &id, StoredCave *cave)
{
    Borrowed use;
    Rows rows;
    // The last column is the sharer's earliest run on the cave, the one add_shared_cave wrote with
    // it. A campaign cave has a NULL sharer, which equals no player, so it gets an empty text
    // there.
    if (!query(use.connection,
               "SELECT c.id, c.name, COALESCE(p.name, ''), c.level, c.source, c.par, c.campaign,"
               " COALESCE((SELECT r.file FROM runs r WHERE r.cave = c.id AND r.player = c.sharer ORDER BY r.id LIMIT 1), '')"
               " FROM caves c LEFT JOIN players p ON p.id = c.sharer WHERE c.id = $1",
               {id}, &rows) ||
        rows.empty())
        return false;
    const std::vector<std::string> &row = rows[0];
    cave->id = row[0];
    cave->name = row[1];
    cave->sharer = row[2];
    cave->source = row[4];
    cave->par = row[5];
    cave->campaign = atoi(row[6].c_str());
    // Fields are filled as they are read, so after a false from here the cave may be partly set
    // and should not be used.
    return base64_decode(row[3], &cave->level) && base64_decode(row[7], &cave->run);
}

bool cave_known(const std::string &id)
{
    Borrowed use;
    Rows rows;
    // Selects a constant, so the level and source texts are not fetched just to learn that the row
    // exists.
    return query(use.connection, "SELECT 1 FROM caves WHERE id = $1", {id}, &rows) && !rows.empty();
}

bool list_caves(bool by_flown, std::vector<CaveListing> *caves)
{
    // "campaign = 0" is false for campaign caves and false sorts first, so they lead in the order
    // of their numbers and shared caves follow, newest first. The first count is of players with
    // an accepted run, the second of all runs whatever their status: one player with three runs,
    // one of them accepted, adds 1 and 3.
    static const char BY_NEW[] =
        "SELECT c.id, c.name, COALESCE(p.name, ''), c.campaign, c.created,"
        " (SELECT COUNT(DISTINCT r.player) FROM runs r WHERE r.cave = c.id AND r.status = 'accepted'),"
        " (SELECT COUNT(*) FROM runs r WHERE r.cave = c.id)"
        " FROM caves c LEFT JOIN players p ON p.id = c.sharer ORDER BY c.campaign = 0, c.campaign, c.created DESC, c.id"
        " LIMIT 500";
    // Differs from BY_NEW only in ranking shared caves by their number of runs; the id settles
    // ties so that the order is stable.
    static const char BY_FLOWN[] =
        "SELECT c.id, c.name, COALESCE(p.name, ''), c.campaign, c.created,"
        " (SELECT COUNT(DISTINCT r.player) FROM runs r WHERE r.cave = c.id AND r.status = 'accepted'),"
        " (SELECT COUNT(*) FROM runs r WHERE r.cave = c.id) AS flown"
        " FROM caves c LEFT JOIN players p ON p.id = c.sharer ORDER BY c.campaign = 0, c.campaign, flown DESC, c.id"
        " LIMIT 500";
    Borrowed use;
    Rows rows;
    if (!query(use.connection, by_flown ? BY_FLOWN : BY_NEW, {}, &rows))
        return false;
    caves->clear();
    // The columns are not in the struct's order: created is column 4 but the last field.
    for (const std::vector<std::string> &row : rows)
        caves->push_back({row[0], row[1], row[2], atoi(row[3].c_str()), atoi(row[5].c_str()), atoi(row[6].c_str()),
                          atoll(row[4].c_str())});
    return true;
}

// ---- runs ----

long long add_run(long long player, const std::string &cave, const std::string &file, long long now)
{
    WriteTurn turn;
    Borrowed use;
    Rows rows;
    // The run waits as pending, with steps and crashes at their default 0, until settle_run gives
    // the verdict. An unknown player or cave breaks a foreign key and ends in -1.
    if (!query(use.connection,
               "INSERT INTO runs (player, cave, file, status, created) VALUES ($1, $2, $3, 'pending', $4) RETURNING id",
               {std::to_string(player), cave, base64_encode(file), std::to_string(now)}, &rows) ||
        rows.empty())
        return -1;
    return atoll(rows[0][0].c_str());
}

bool find_run(long long id, RunRow *run, std::string *file)
{
    Borrowed use;
    Rows rows;
    if (!query(use.connection,
               "SELECT id, player, created, cave, status, reason, steps, crashes, assisted, file FROM runs WHERE id = $1",
               {std::to_string(id)}, &rows) ||
        rows.empty())
        return false;
    const std::vector<std::string> &row = rows[0];
    *run = {atoll(row[0].c_str()), atoll(row[1].c_str()), atoll(row[2].c_str()), row[3], row[4], row[5],
            atoi(row[6].c_str()), atoi(row[7].c_str()), atoi(row[8].c_str())};
    // With a null file the base64 text is not decoded.
    return !file || base64_decode(row[9], file);
}

bool settle_run(long long id, bool accepted, const std::string &reason, int steps, int crashes, int assisted)
{
    WriteTurn turn;
    Borrowed use;
    // A verdict lost to a crash leaves its run pending, and the next start verifies it again: it need not wait for
    // the disk as an acknowledged row does.
    if (!postgres)
        plain(use.connection, "PRAGMA synchronous = NORMAL");
    // Only a pending run is changed, so the first verdict stands. The result says that the
    // statement ran, which is also true when the run was settled before or does not exist.
    const bool settled = query(use.connection,
                 "UPDATE runs SET status = $2, reason = $3, steps = $4, crashes = $5, assisted = $6"
                 " WHERE id = $1 AND status = 'pending'",
                 {std::to_string(id), accepted ? "accepted" : "rejected", reason, std::to_string(steps),
                  std::to_string(crashes), std::to_string(assisted)});
    if (!postgres)
        plain(use.connection, "PRAGMA synchronous = FULL");
    return settled;
}

bool pending_runs(std::vector<long long> *ids)
{
    Borrowed use;
    Rows rows;
    // Oldest first, so runs are listed in the order they were added.
    if (!query(use.connection, "SELECT id FROM runs WHERE status = 'pending' ORDER BY id", {}, &rows))
        return false;
    ids->clear();
    for (const std::vector<std::string> &row : rows)
        ids->push_back(atoll(row[0].c_str()));
    return true;
}

bool read_board(const std::string &cave, int assisted, long long since, std::vector<StoredEntry> *entries)
{
    Borrowed use;
    Rows rows;
    // Each player's runs are numbered from best to worst and only number 1 is kept. Of runs with
    // 900 steps and 2 crashes, 900 and 1, and 950 and 0, the second remains. The filter on since
    // lies inside the numbering, so an older and better run does not hide the best one of the
    // period.
    if (!query(use.connection,
               "SELECT b.player, b.id, b.created, p.name, b.steps, b.crashes FROM"
               " (SELECT r.player, r.id, r.created, r.steps, r.crashes, ROW_NUMBER() OVER"
               "   (PARTITION BY r.player ORDER BY r.steps, r.crashes, r.created, r.id) AS n"
               "  FROM runs r WHERE r.cave = $1 AND r.status = 'accepted' AND r.assisted = $2 AND r.created >= $3) b"
               " JOIN players p ON p.id = b.player WHERE b.n = 1 ORDER BY b.steps, b.crashes, b.created, b.id",
               {cave, std::to_string(assisted), std::to_string(since)}, &rows))
        return false;
    entries->clear();
    for (const std::vector<std::string> &row : rows)
        entries->push_back({atoll(row[0].c_str()), atoll(row[1].c_str()), atoll(row[2].c_str()), row[3],
                            atoi(row[4].c_str()), atoi(row[5].c_str())});
    return true;
}
