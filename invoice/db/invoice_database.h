// The invoice database: where it lives (SQLite file in the data folder, or a
// PostgreSQL server), opening it, nested transactions, and every statement the
// invoice module sends. All values travel as bound parameters.
#pragma once

#include "invoice_records.h"
#include "invoice_schema.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariant>
#include <optional>

namespace vq::invoice {

// File names in the data folder and the program folder.
inline constexpr char16_t kDatabaseFileName[] = u"datenbank.db";
inline constexpr char16_t kDatabaseTemplateName[] = u"datenbank.tdb";
// How long a statement waits for a lock another connection holds (SQLite's
// busy timeout, PostgreSQL's lock_timeout); then it fails with kTextDatabaseLocked.
inline constexpr int kLockTimeoutMs = 10000;
inline constexpr char16_t kTextDatabaseLocked[] =
    u"Die Datenbank ist gerade durch einen anderen Benutzer gesperrt.";
// The longest order identifier stored (Text(255)); a longer one is refused.
inline constexpr int kMaxUuidLength = 255;
// The state every new order gets; it cannot be deleted.
inline constexpr int kNewOrderState = 1;
inline constexpr char16_t kTextNewOrderStateKept[] =
    u"Dieser Status kann nicht gelöscht werden, da jede neue Bestellung ihn erhält.";
// Environment variable that names a database URL instead of the local file.
inline constexpr char kDatabaseEnvironment[] = "VQ_INVOICE_DATABASE";

// "sqlite:///path/file.db" or "postgresql://user:password@host:port/name".
struct DatabaseLocation
{
    SqlDialect dialect = SqlDialect::SQLite;
    QString file; // SQLite
    QString host, user, password, name;
    int port = 5432;
};
std::optional<DatabaseLocation> parseDatabaseUrl(const QString &url, QString *error);

// One row of the order list (view AbfMainWindowBest, with the total by the money rule).
struct OrderListRow
{
    std::optional<int> rechNr;
    QDateTime zeit;
    QString name, firma, nachname;
    // What the order costs (order_amounts.h); nothing when its stored amounts
    // are beyond what an order may hold.
    std::optional<qint64> totalCents = 0;
    QString statusBestellung;
    int bestellungId = 0;
    int mandantId = 0;
};

struct StatusRow
{
    int id = 0;
    QString status;
};

// What the import remembers about one message of a mailbox, by the server's
// unique id, with its size for every message (order mail or not).
struct KnownMessage
{
    QString uidl;
    bool orderMail = false;
    QString uuid, sender, subject;
    qint64 size =
        0; // bytes as the server listed them; 0: not known (remembered by an older version)
    QDateTime date;
    bool orderStored = false; // read only: an order with that uuid is in the database
    // An order mail the import cannot use as it is: listed again from here,
    // not fetched again, until the server gives its id to another message.
    enum Refusal { NotRefused = 0, Damaged = 1, NotSigned = 2, NotStorable = 3 };
    Refusal refusal = NotRefused;
    QString reason; // what the import said, for the list

    // A server may give the id of a deleted message to a new one: only a
    // message listed with the remembered size is the remembered message;
    // any other is read again.
    bool sameMessage(qint64 listedSize) const { return size > 0 && size == listedSize; }
};

// What became of an order that came by mail.
struct MailOrderStore
{
    // Refused: this order cannot be stored as it is (lastError() says why); the
    // database itself is fine. Failed: the database failed or stayed locked.
    enum Outcome { Stored, AlreadyThere, Refused, Failed };
    Outcome outcome = Failed;
    int orderId = 0; // Stored: the key of the new order
};

class TInvoiceDatabase
{
public:
    TInvoiceDatabase();
    ~TInvoiceDatabase();
    TInvoiceDatabase(const TInvoiceDatabase &) = delete;
    TInvoiceDatabase &operator=(const TInvoiceDatabase &) = delete;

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

    // Every reading call returns nullopt when a statement fails (lastError()
    // says why), never an empty list in its place. A single row (client(),
    // order()) is nullopt also when there is none; lastError() is empty then.

    // Clients.
    std::optional<QList<TMandant>> clients();
    std::optional<TMandant> client(int id);
    std::optional<int> insertClient(const TMandant &client);
    bool updateClient(const TMandant &client);
    bool deleteClient(int id);

    // Orders, lines, options. Lists come in the same order on both back ends:
    // orders oldest first (those without a date first), lines by article
    // number in code-point order (those without number first), options and
    // in the order they were added.
    std::optional<QList<OrderListRow>> orderList(int mandantId);
    std::optional<QList<TBestellung>> ordersOfClient(int mandantId);
    std::optional<TBestellung> order(int bestellungId);
    std::optional<int> insertOrder(const TBestellung &order);
    // The order's invoice date: the date it was first put out, set to today
    // when it has none yet, so every later print shows the same date.
    std::optional<QDate> invoiceDate(int bestellungId, const QDate &today);
    bool updateOrder(const TBestellung &order);
    // Writes an order read at order.version, only while the stored order
    // still has that version, and raises it: a change another seat or
    // program made meanwhile is never overwritten. An invoice date that
    // printing set meanwhile stays.
    enum class VersionedWrite { Written, Changed, Gone, Failed };
    VersionedWrite updateOrderAtVersion(const TBestellung &order);
    bool deleteOrder(int bestellungId);
    std::optional<QList<TArtikel>> linesOfOrder(int bestellungId);
    // The same lines, each with its options.
    std::optional<QList<TArtikel>> linesWithOptions(int bestellungId);
    std::optional<int> insertLine(const TArtikel &line);
    bool updateLine(const TArtikel &line);
    bool deleteLine(int artikelId);
    std::optional<QList<TOption>> optionsOfLine(int artikelId);
    std::optional<int> insertOption(const TOption &option);
    bool updateOption(const TOption &option);
    bool deleteOption(int optionId);

    // States. Deleting state 1 (every new order gets it) or a state an order
    // uses is refused with the state editor's message.
    std::optional<QList<StatusRow>> states();
    std::optional<int> insertState(const QString &name);
    bool renameState(int id, const QString &name);
    bool deleteState(int id, QString *message);

    // Invoice numbers. An order typed in: highest number of that client + 1.
    // An order that came by e-mail: highest number over all clients + 1.
    // nullopt when the highest number cannot be read.
    std::optional<int> nextInvoiceNumberForClient(int mandantId);
    std::optional<int> nextInvoiceNumberForMail();
    // Another order of the client that holds that invoice number (the one
    // with the lowest key when several do), leaving out exceptOrderId. An
    // invoice number names one invoice of a seller, so a number typed in must
    // not be one of these. nullopt with an empty lastError() when there is none.
    std::optional<TBestellung> orderWithInvoiceNumber(int mandantId, int rechNr, int exceptOrderId);

    // Number of stored orders with that identifier, over all clients; -1 when
    // the statement fails.
    int countOrdersWithUuid(const QString &uuid);

    // Stores an order that came by mail with its lines and options, the next
    // mail invoice number and state 1, all in one transaction that holds the
    // write lock from the check of the identifier on, together with what the
    // import remembers of its message (when given; also when the order is
    // already there). On failure nothing of it is stored.
    MailOrderStore storeMailOrder(TBestellung order, const QList<TArtikel> &lines, int mandantId,
                                  const QString &mailbox, const KnownMessage *message);

    // Messages of a client's mailbox the import has seen before.
    std::optional<QList<KnownMessage>> knownMessages(int mandantId, const QString &mailbox);
    bool rememberMessages(int mandantId, const QString &mailbox,
                          const QList<KnownMessage> &messages);
    // Forgets every message of the mailbox whose id is not in keep.
    bool forgetMessagesExcept(int mandantId, const QString &mailbox,
                              const QList<KnownMessage> &known, const QStringList &keep);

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
    bool exec(const QString &sql, const QVariantList &values = {});
    // A prepared statement kept for the life of the connection, values bound.
    QSqlQuery *statement(const QString &sql, const QVariantList &values);
    // Executes a query of the caller's; records the error on failure.
    bool execQuery(QSqlQuery &query);
    // After the last next(): false, with the error recorded, when reading stopped on an error.
    bool readToTheEnd(const QSqlQuery &query);
    void noteError(const QSqlError &error);
    bool isLockError(const QSqlError &error) const;
    // Rolls back the innermost level after a failure; keeps the failure's
    // reason as lastError() and returns false.
    bool rollbackKeepingError();
    // Text without the control characters no value needs (NUL cannot be stored on PostgreSQL).
    static QVariant storable(const QVariant &value);
    std::optional<int> insertReturningKey(const QString &sql, const QVariantList &values);
    bool rememberMessage(int mandantId, const QString &mailbox, const KnownMessage &message);
    // ORDER BY pieces that sort alike on both back ends.
    QString nullsFirst(const QString &expression) const;
    QString byCodePoint(const QString &expression) const;
    std::optional<int> nextAfter(const QVariant &highest);
    // The totals of the order list's rows, all orders of the client at once.
    bool fillOrderTotals(int mandantId, QList<OrderListRow> &rows);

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
