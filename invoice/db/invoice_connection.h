// The connection to the invoice database: where it lives (SQLite file in the
// data folder, or a PostgreSQL server), opening it and bringing its schema up
// to date, nested transactions, and running statements for the stores
// (clients.h, order_store.h, ...). All values travel as bound parameters.
#pragma once

#include "invoice/db/invoice_schema.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <type_traits>

namespace vq::invoice {

// File names in the data folder and the program folder.
inline constexpr char16_t kDatabaseFileName[] = u"datenbank.db";
inline constexpr char16_t kDatabaseTemplateName[] = u"datenbank.tdb";
// How long a statement waits for a lock another connection holds (SQLite's
// busy timeout, PostgreSQL's lock_timeout); then it fails with kTextDatabaseLocked.
inline constexpr int kLockTimeoutMs = 10000;
inline constexpr char16_t kTextDatabaseLocked[] =
    u"Die Datenbank ist gerade durch einen anderen Benutzer gesperrt.";
// Added to a failed PostgreSQL login whose URL names no password.
inline constexpr char16_t kTextPasswordSources[] =
    u" (Ohne Passwort in der Adresse liest die PostgreSQL-Bibliothek es aus ~/.pgpass, "
    u"PGPASSFILE, PGPASSWORD oder der Dienstdatei von PGSERVICE; siehe man vq_bestell_rechnung.)";
// Environment variable that names a database URL instead of the local file.
inline constexpr char kDatabaseEnvironment[] = "VQ_INVOICE_DATABASE";

// "sqlite:///path/file.db" or "postgresql://user:password@host:port/name";
// without ":password" libpq finds the password (~/.pgpass, PGPASSFILE, ...).
struct DatabaseLocation
{
    SqlDialect dialect = SqlDialect::SQLite;
    QString file; // SQLite
    QString host, user, password, name;
    int port = 5432;
};
std::optional<DatabaseLocation> parseDatabaseUrl(const QString &url, QString *error);

class InvoiceConnection
{
public:
    InvoiceConnection();
    ~InvoiceConnection();
    InvoiceConnection(const InvoiceConnection &) = delete;
    InvoiceConnection &operator=(const InvoiceConnection &) = delete;

    // Opens the database the user chose: url when not empty, else the
    // environment variable, else "datenbank.db" in the data folder, copied from
    // the template in programFolder when it does not exist yet.
    bool openConfigured(const QString &url, const QString &programFolder, QString *error);
    // Opens a SQLite file, copying templatePath to it first when the file does
    // not exist (readable and writable by the owner only); an existing file is
    // never overwritten.
    bool openSQLite(const QString &file, const QString &templatePath, QString *error);
    // Opens a PostgreSQL database; an empty one receives the schema.
    bool openPostgreSQL(const DatabaseLocation &location, QString *error);
    // Opens another connection to the database an open one uses (a worker
    // thread needs one of its own): location() of that one.
    bool openLocation(const DatabaseLocation &location, QString *error);
    // Where the open database lives (SQLite: its file; PostgreSQL: the server).
    DatabaseLocation location() const { return m_location; }
    void close();

    SqlDialect dialect() const { return m_dialect; }
    QSqlDatabase connection() const;
    // The reason of the last failure; kTextDatabaseLocked when a lock held by
    // another connection did not come free in time (then lastErrorIsLock()).
    QString lastError() const { return m_lastError; }
    bool lastErrorIsLock() const { return m_lastErrorIsLock; }
    // How long a statement waits for another connection's lock (kLockTimeoutMs from the start).
    bool setLockTimeout(int milliseconds);

    // Transactions nest: the outermost is a real transaction, inner ones are savepoints.
    // A level that cannot be committed (on PostgreSQL: after any failed
    // statement inside it) stays open and must be rolled back; commit() never
    // reports success for work the database threw away.
    // WriteLock::AtStart takes SQLite's write lock with the outermost begin
    // (BEGIN IMMEDIATE), waiting for it within the busy timeout, so what the
    // transaction reads cannot change before it writes; PostgreSQL locks rows
    // and tables as the statements ask for them.
    enum class WriteLock { OnFirstWrite, AtStart };
    bool begin(WriteLock lock = WriteLock::OnFirstWrite);
    bool commit();
    bool rollback();
    int transactionDepth() const { return m_depth; }
    // Inside a transaction begun with WriteLock::AtStart: keeps other writers
    // of orders out until it ends, so invoice numbers are drawn once
    // (PostgreSQL locks the order table against writers, reads stay possible;
    // SQLite's write lock does that already).
    bool lockOrdersForNumbering();
    // Rolls back the innermost level after a failure; keeps the failure's
    // reason as lastError() and returns false.
    bool rollbackKeepingError();

    // Running statements. values are bound in order; a statement with values
    // is prepared once and kept for the life of the connection.
    //
    // rows(): every row, each made by read (which sends no statement itself);
    // nullopt when the statement or reading its rows fails (lastError() says
    // why), never an empty list in its place.
    template <typename Read>
    auto rows(const QString &sql, const QVariantList &values, Read read)
        -> std::optional<QList<std::invoke_result_t<Read &, const QSqlQuery &>>>
    {
        QList<std::invoke_result_t<Read &, const QSqlQuery &>> result;
        if (!select(sql, values, [&](const QSqlQuery &query) {
                result << read(query);
                return true;
            }))
            return std::nullopt;
        return result;
    }
    // row(): the first row; nullopt also when there is none, with an empty lastError() then.
    template <typename Read>
    auto row(const QString &sql, const QVariantList &values, Read read)
        -> std::optional<std::invoke_result_t<Read &, const QSqlQuery &>>
    {
        m_lastError.clear();
        m_lastErrorIsLock = false;
        std::optional<std::invoke_result_t<Read &, const QSqlQuery &>> result;
        if (!select(sql, values, [&](const QSqlQuery &query) {
                result = read(query);
                return false;
            }))
            return std::nullopt;
        return result;
    }
    // A statement without rows; false with lastError() when it fails.
    bool exec(const QString &sql, const QVariantList &values = {});
    // The same, with the number of rows it changed.
    std::optional<int> execCounting(const QString &sql, const QVariantList &values = {});
    // An INSERT ... RETURNING key: the new row's key.
    std::optional<int> insertReturningKey(const QString &sql, const QVariantList &values);
    // Makes reason the last error (not a lock) and returns false: for what a
    // store refuses before the database is asked.
    bool fail(const QString &reason, bool lock = false);

    // Text without the control characters no value needs (NUL cannot be stored on PostgreSQL).
    static QVariant storable(const QVariant &value);
    // Timestamps are stored as their clock reading, without a time zone. In
    // memory a clock reading is a QDateTime in UTC, which has no gaps.
    static QString timestampText(const QDateTime &time);
    static QDateTime timestampFrom(const QVariant &value);

private:
    bool afterOpen(QString *error);
    static bool copyPrivately(const QString &templatePath, const QString &file, QString *error);
    std::optional<bool> schemaPresent(); // PostgreSQL
    std::optional<int> schemaVersion();
    bool lockSchema();
    bool createSchema();
    bool upgradeSchema();
    bool mendDuplicateOrders();
    // Runs a statement and hands its rows to each until it returns false;
    // false with the error recorded when the statement or reading fails.
    bool select(const QString &sql, const QVariantList &values,
                const std::function<bool(const QSqlQuery &)> &each);
    // A prepared statement kept for the life of the connection, values bound.
    QSqlQuery *statement(const QString &sql, const QVariantList &values);
    void noteError(const QSqlError &error);
    bool isLockError(const QSqlError &error) const;

    QHash<QString, QSqlQuery> m_statements;
    QString m_connectionName;
    SqlDialect m_dialect = SqlDialect::SQLite;
    DatabaseLocation m_location;
    int m_depth = 0;
    QString m_lastError;
    bool m_lastErrorIsLock = false;
    int m_failedDepth = 0; // PostgreSQL: the level in which a statement failed, 0: none
};

} // namespace vq::invoice
