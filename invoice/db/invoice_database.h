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
#include <QString>
#include <QVariant>
#include <optional>

namespace vq::invoice {

// File names in the data folder and the program folder.
inline constexpr char16_t kDatabaseFileName[] = u"datenbank.db";
inline constexpr char16_t kDatabaseTemplateName[] = u"datenbank.tdb";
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

// One row of the order list (view AbfMainWindowBest).
struct OrderListRow
{
    std::optional<int> rechNr;
    QDateTime zeit;
    QString name, firma, nachname;
    double summeGesamt = 0;
    QString statusBestellung;
    int bestellungId = 0;
    int mandantId = 0;
};

// One row of the options of all lines, as the invoice report reads them.
struct OptionReportRow
{
    int optionId = 0, artikelId = 0;
    QString name, wert;
    double artikelMwst = 0;
    int artikelAnzahl = 0;
    std::optional<double> preis, gesamtpreis, gesamtMwst;
};

// One row of the VAT breakdown (view Abfrage_Mwst).
struct VatRow
{
    int bestellungId = 0;
    double mwst = 0; // the rate
    double summeGesamt = 0;
    double mwstBetrag = 0;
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
    qint64 size = 0; // bytes as the server listed them; 0: not known (remembered by an older version)
    QDateTime date;
    bool orderStored = false; // read only: an order with that uuid is in the database

    // A server may give the id of a deleted message to a new one: only a
    // message listed with the remembered size is the remembered message;
    // any other is read again.
    bool sameMessage(qint64 listedSize) const { return size > 0 && size == listedSize; }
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
    // not exist; an existing file is never overwritten.
    bool openSQLite(const QString &file, const QString &templatePath, QString *error);
    // Opens a PostgreSQL database; an empty one receives the schema.
    bool openPostgreSQL(const DatabaseLocation &location, QString *error);
    void close();

    SqlDialect dialect() const { return m_dialect; }
    QSqlDatabase connection() const;
    QString lastError() const { return m_lastError; }

    // Transactions nest: the outermost is a real transaction, inner ones are savepoints.
    // WriteLock::AtStart takes SQLite's write lock with the outermost begin
    // (BEGIN IMMEDIATE), waiting for it within the busy timeout, so what the
    // transaction reads cannot change before it writes; PostgreSQL locks rows
    // and tables as the statements ask for them.
    enum class WriteLock { OnFirstWrite, AtStart };
    bool begin(WriteLock lock = WriteLock::OnFirstWrite);
    bool commit();
    bool rollback();
    int transactionDepth() const { return m_depth; }

    // Clients.
    QList<TMandant> clients();
    std::optional<TMandant> client(int id);
    std::optional<int> insertClient(const TMandant &client);
    bool updateClient(const TMandant &client);
    bool deleteClient(int id);

    // Orders, lines, options.
    QList<OrderListRow> orderList(int mandantId);
    QList<TBestellung> ordersOfClient(int mandantId);
    std::optional<TBestellung> order(int bestellungId);
    std::optional<int> insertOrder(const TBestellung &order);
    bool updateOrder(const TBestellung &order);
    bool deleteOrder(int bestellungId);
    QList<TArtikel> linesOfOrder(int bestellungId);
    std::optional<int> insertLine(const TArtikel &line);
    bool updateLine(const TArtikel &line);
    bool deleteLine(int artikelId);
    QList<TOption> optionsOfLine(int artikelId);
    std::optional<int> insertOption(const TOption &option);
    bool updateOption(const TOption &option);
    bool deleteOption(int optionId);
    QList<OptionReportRow> optionsForReport();
    QList<VatRow> vatBreakdown();

    // States. Deleting a state an order uses is refused with the state editor's message.
    QList<StatusRow> states();
    std::optional<int> insertState(const QString &name);
    bool renameState(int id, const QString &name);
    bool deleteState(int id, QString *message);

    // Invoice numbers. An order typed in: highest number of that client + 1.
    // An order that came by e-mail: highest number over all clients + 1.
    int nextInvoiceNumberForClient(int mandantId);
    int nextInvoiceNumberForMail();

    // Number of stored orders with that identifier, over all clients.
    int countOrdersWithUuid(const QString &uuid);

    // Stores an order that came by mail with its lines and options, the next
    // mail invoice number and state 1, all in one transaction, together with
    // what the import remembers of its message (when given). Returns the order key.
    std::optional<int> storeMailOrder(TBestellung order, const QList<TArtikel> &lines,
                                      int mandantId, const QString &mailbox,
                                      const KnownMessage *message);

    // Messages of a client's mailbox the import has seen before.
    QList<KnownMessage> knownMessages(int mandantId, const QString &mailbox);
    bool rememberMessages(int mandantId, const QString &mailbox, const QList<KnownMessage> &messages);
    // Forgets every message of the mailbox whose id is not in keep.
    bool forgetMessagesExcept(int mandantId, const QString &mailbox, const QList<KnownMessage> &known,
                              const QStringList &keep);

    // Timestamps are stored as their clock reading, without a time zone. In
    // memory a clock reading is a QDateTime in UTC, which has no gaps.
    static QString timestampText(const QDateTime &time);
    static QDateTime timestampFrom(const QVariant &value);

private:
    bool afterOpen(QString *error);
    std::optional<bool> schemaPresent(); // PostgreSQL
    std::optional<int> schemaVersion();
    bool lockSchema();
    bool createSchema();
    bool upgradeSchema();
    bool mendDuplicateOrders();
    bool exec(const QString &sql, const QVariantList &values = {});
    // A prepared statement kept for the life of the connection, values bound.
    QSqlQuery *statement(const QString &sql, const QVariantList &values);
    std::optional<int> insertReturningKey(const QString &sql, const QVariantList &values);
    bool rememberMessage(int mandantId, const QString &mailbox, const KnownMessage &message);

    QHash<QString, QSqlQuery> m_statements;
    QString m_connectionName;
    SqlDialect m_dialect = SqlDialect::SQLite;
    int m_depth = 0;
    QString m_lastError;
};

} // namespace vq::invoice
