// The invoice database on SQLite and on PostgreSQL: relations, refused state
// delete, both invoice-number rules, the two views, nested transactions and
// storing an order that came by mail as one unit.
#include "invoice/db/clients.h"
#include "invoice/db/invoice_connection.h"
#include "invoice/db/invoice_number_store.h"
#include "invoice/db/mailbox_store.h"
#include "invoice/db/order_store.h"
#include "invoice/db/state_store.h"
#include "invoice/money/order_amounts.h"
#include "tests/invoice/invoice_servers.h"
#include "tests/test_support.h"

#include "common/GlobalFunctions.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <sys/stat.h>

using namespace vq::invoice;

namespace {

class InvoiceDatabaseTest : public testing::TestWithParam<SqlDialect>
{
protected:
    static void TearDownTestSuite() { vq::test::stopSharedPostgres(); }

    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(vq::test::openTestDatabase(db, GetParam(), dir.path(), &error))
            << error.toStdString();
    }

    int addClient(const QString &firma)
    {
        TMandant client = newClient();
        client.firma = firma;
        const auto id = ClientStore(db).insertClient(client);
        EXPECT_TRUE(id) << db.lastError().toStdString();
        return id.value_or(0);
    }

    int addOrder(int client, std::optional<int> rechNr, const QDateTime &zeit = {})
    {
        TBestellung order;
        order.mandantId = client;
        order.rechNr = rechNr;
        order.zeit = zeit.isValid() ? zeit : QDateTime(QDate(2024, 5, 1), QTime(10, 0));
        const auto id = OrderStore(db).insertOrder(order);
        EXPECT_TRUE(id) << db.lastError().toStdString();
        return id.value_or(0);
    }

    int addLine(int order, const char *nr, int anzahl, double preis, double mwst)
    {
        TArtikel line;
        line.bestellungId = order;
        line.nr = QString::fromLatin1(nr);
        line.anzahl = anzahl;
        line.preis = preis;
        line.mwst = mwst;
        const auto id = OrderStore(db).insertLine(line);
        EXPECT_TRUE(id) << db.lastError().toStdString();
        return id.value_or(0);
    }

    int addOption(int line, std::optional<double> preis)
    {
        TOption option;
        option.artikelId = line;
        option.name = QStringLiteral("Farbe");
        option.wert = QStringLiteral("rot");
        option.preis = preis;
        const auto id = OrderStore(db).insertOption(option);
        EXPECT_TRUE(id) << db.lastError().toStdString();
        return id.value_or(0);
    }

    int count(const char *table)
    {
        QSqlQuery q(db.connection());
        q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(table)));
        return q.next() ? q.value(0).toInt() : -1;
    }

    QTemporaryDir dir;
    InvoiceConnection db;
};

TEST_P(InvoiceDatabaseTest, EmptyDatabaseHasStatesAndNoClients)
{
    EXPECT_TRUE(ClientStore(db).clients().value().isEmpty());
    const auto states = StateStore(db).states().value();
    ASSERT_FALSE(states.isEmpty());
    EXPECT_EQ(states.first().id, 1);
}

TEST_P(InvoiceDatabaseTest, DeletesCascadeFromClientToOrderToLineToOption)
{
    const int a = addClient(QStringLiteral("A"));
    const int b = addClient(QStringLiteral("B"));
    const int orderA1 = addOrder(a, 1);
    const int orderA2 = addOrder(a, 2);
    const int orderB = addOrder(b, 1);
    addOption(addLine(orderA1, "1", 1, 10, 19), 1.5);
    const int lineA2 = addLine(orderA2, "2", 1, 10, 19);
    addOption(lineA2, 2);
    addOption(addLine(orderA2, "3", 1, 10, 19), 3);
    addOption(addLine(orderB, "4", 1, 10, 19), 4);
    ASSERT_TRUE(MailboxStore(db).rememberMessages(
        a, QStringLiteral("box"),
        {KnownMessage{
            QStringLiteral("u1"), false, {}, {}, {}, 0, {}, false, KnownMessage::NotRefused, {}}}));

    ASSERT_TRUE(OrderStore(db).deleteLine(lineA2));
    EXPECT_EQ(count("Artikel"), 3);
    EXPECT_EQ(count("Optionen"), 3);

    ASSERT_TRUE(OrderStore(db).deleteOrder(orderA1));
    EXPECT_EQ(count("Bestellung"), 2);
    EXPECT_EQ(count("Artikel"), 2);
    EXPECT_EQ(count("Optionen"), 2);

    ASSERT_TRUE(ClientStore(db).deleteClient(a));
    EXPECT_EQ(count("Bestellung"), 1);
    EXPECT_EQ(count("Artikel"), 1);
    EXPECT_EQ(count("Optionen"), 1);
    EXPECT_EQ(count("Nachricht"), 0);
    EXPECT_EQ(OrderStore(db).ordersOfClient(b).value().size(), 1);
}

TEST_P(InvoiceDatabaseTest, StateInUseCannotBeDeleted)
{
    const int client = addClient(QStringLiteral("A"));
    const auto used = StateStore(db).insertState(QStringLiteral("Bezahlt"));
    const auto unused = StateStore(db).insertState(QStringLiteral("Alt"));
    ASSERT_TRUE(used && unused);
    TBestellung order;
    order.mandantId = client;
    order.status = *used;
    ASSERT_TRUE(OrderStore(db).insertOrder(order));

    QString message;
    EXPECT_FALSE(StateStore(db).deleteState(*used, &message));
    EXPECT_EQ(
        message,
        QStringLiteral("Dieser Status kann nicht gelöscht werden, da er bereits verwendet wird."));
    // State 1, which every new order gets, stays even when no order uses it.
    EXPECT_EQ(OrderStore(db).ordersOfClient(client).value().first().status, *used);
    EXPECT_FALSE(StateStore(db).deleteState(1, &message));
    EXPECT_EQ(message,
              QStringLiteral(
                  "Dieser Status kann nicht gelöscht werden, da jede neue Bestellung ihn erhält."));
    EXPECT_EQ(StateStore(db).states().value().first().id, 1);
    // The database itself refuses, whoever sends the delete.
    QSqlQuery raw(db.connection());
    EXPECT_FALSE(raw.exec(QStringLiteral("DELETE FROM Status WHERE ID = %1").arg(*used)));
    EXPECT_TRUE(StateStore(db).deleteState(*unused, &message));
    EXPECT_EQ(OrderStore(db).orderList(client).value().first().statusBestellung,
              QStringLiteral("Bezahlt"));
}

TEST_P(InvoiceDatabaseTest, AMissingRowIsNoFailureEvenAfterOne)
{
    // The windows tell "gone" from "could not be read" by lastError(): a single
    // row that is not there leaves it empty, whatever failed before.
    struct Case
    {
        const char *what;
        std::function<bool()> found;
    };
    const Case cases[] = {
        {"order", [&] { return OrderStore(db).order(4711).has_value(); }},
        {"client", [&] { return ClientStore(db).client(4711).has_value(); }},
        {"order holding an invoice number",
         [&] { return InvoiceNumberStore(db).orderWithInvoiceNumber(4711, 1, 0).has_value(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(db.exec(QStringLiteral("SELECT * FROM KeineTabelle")));
        ASSERT_FALSE(db.lastError().isEmpty());
        EXPECT_FALSE(c.found());
        EXPECT_TRUE(db.lastError().isEmpty()) << db.lastError().toStdString();
        EXPECT_FALSE(db.lastErrorIsLock());
    }
}

TEST_P(InvoiceDatabaseTest, InvoiceNumbersByMailAcrossClientsTypedInWithinClient)
{
    // Empty table: both rules start at 1.
    const int a = addClient(QStringLiteral("A"));
    const int b = addClient(QStringLiteral("B"));
    EXPECT_EQ(InvoiceNumberStore(db).nextInvoiceNumberForClient(a), 1);
    EXPECT_EQ(InvoiceNumberStore(db).nextInvoiceNumberForMail(), 1);

    for (int n = 1; n <= 5; ++n)
        addOrder(a, n);
    for (int n = 1; n <= 3; ++n)
        addOrder(b, n);
    // Empty numbers never count as the highest (PostgreSQL sorts them first descending).
    addOrder(b, std::nullopt);
    EXPECT_EQ(InvoiceNumberStore(db).nextInvoiceNumberForMail(), 6);
    EXPECT_EQ(InvoiceNumberStore(db).nextInvoiceNumberForClient(b), 4);

    // Highest 7 for one client, 12 for another: typed in 8, by mail 13.
    const int c = addClient(QStringLiteral("C"));
    const int d = addClient(QStringLiteral("D"));
    addOrder(c, 7);
    addOrder(d, 12);
    EXPECT_EQ(InvoiceNumberStore(db).nextInvoiceNumberForClient(c), 8);
    EXPECT_EQ(InvoiceNumberStore(db).nextInvoiceNumberForMail(), 13);
    const MailOrderStore stored =
        MailboxStore(db).storeMailOrder(TBestellung(), {}, c, QString(), nullptr);
    ASSERT_EQ(stored.outcome, MailOrderStore::Stored) << db.lastError().toStdString();
    EXPECT_EQ(OrderStore(db).order(stored.orderId)->rechNr, 13);
    EXPECT_EQ(OrderStore(db).order(stored.orderId)->status, 1);
    EXPECT_EQ(OrderStore(db).order(stored.orderId)->mandantId, c);
}

TEST_P(InvoiceDatabaseTest, AnInvoiceNumberNamesOneOrderOfItsClient)
{
    const int a = addClient(QStringLiteral("A"));
    const int b = addClient(QStringLiteral("B"));
    const int first = addOrder(a, 7);
    const int second = addOrder(a, 7); // an old database may hold a number twice
    const int other = addOrder(b, 8);
    addOrder(a, std::nullopt);

    struct Case
    {
        int client, rechNr, except;
        int expected; // 0: none
    };
    const Case cases[] = {
        {a, 7, 0, first},                    // the lowest key of those holding it
        {a, 7, first, second},               // the order itself does not count
        {a, 7, second, first}, {a, 8, 0, 0}, // another client's number is free
        {b, 8, other, 0},      {b, 7, 0, 0}, {a, 9, 0, 0},
    };
    for (const Case &c : cases) {
        const auto found =
            InvoiceNumberStore(db).orderWithInvoiceNumber(c.client, c.rechNr, c.except);
        EXPECT_TRUE(db.lastError().isEmpty()) << db.lastError().toStdString();
        EXPECT_EQ(found ? found->id : 0, c.expected)
            << "client " << c.client << " number " << c.rechNr << " except " << c.except;
    }
    const auto found = InvoiceNumberStore(db).orderWithInvoiceNumber(a, 7, second);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->rechNr, 7);
    EXPECT_EQ(found->mandantId, a);

    // Inside a transaction it sees what the transaction wrote.
    ASSERT_TRUE(db.begin());
    const int typed = addOrder(b, 9);
    EXPECT_EQ(InvoiceNumberStore(db).orderWithInvoiceNumber(b, 9, 0).value_or(TBestellung()).id,
              typed);
    ASSERT_TRUE(db.rollback());
    EXPECT_FALSE(InvoiceNumberStore(db).orderWithInvoiceNumber(b, 9, 0));
}

TEST_P(InvoiceDatabaseTest, OrderListTotalsCountOptionSurchargesAndTheVatOfNettoOrders)
{
    const int client = addClient(QStringLiteral("A"));
    const int empty = addOrder(client, 2, QDateTime(QDate(2024, 6, 1), QTime(9, 0)));
    const int full = addOrder(client, 1, QDateTime(QDate(2024, 5, 1), QTime(9, 0)));
    const int shirt = addLine(full, "B", 2, 11.9, 19);  // 23.80
    addOption(shirt, 1.19);                             // + 2 x 1.19
    const int noPrice = addOption(shirt, std::nullopt); // no surcharge
    addLine(full, "A", 1, 10.7, 7);                     // 10.70
    // Prices without VAT: 2 x 12.99 at 19 % and 19.95 at 7 % are 25.98 + 4.94 VAT
    // and 19.95 + 1.40 VAT.
    const int netto = addOrder(client, 3, QDateTime(QDate(2024, 7, 1), QTime(9, 0)));
    TBestellung nettoOrder = *OrderStore(db).order(netto);
    nettoOrder.netto = true;
    ASSERT_TRUE(OrderStore(db).updateOrder(nettoOrder));
    addLine(netto, "T", 2, 12.99, 19);
    addLine(netto, "B", 1, 19.95, 7);

    const QList<OrderListRow> list = OrderStore(db).orderList(client).value();
    ASSERT_EQ(list.size(), 3);
    // Oldest first; the order without lines is listed with the total 0.
    EXPECT_EQ(list[0].bestellungId, full);
    EXPECT_EQ(list[0].totalCents, 2380 + 238 + 1070);
    EXPECT_EQ(list[0].statusBestellung, QStringLiteral("Neu"));
    EXPECT_EQ(list[1].bestellungId, empty);
    EXPECT_EQ(list[1].totalCents, 0);
    EXPECT_EQ(list[2].bestellungId, netto);
    EXPECT_EQ(list[2].totalCents, 2598 + 494 + 1995 + 140);
    EXPECT_TRUE(OrderStore(db).order(netto)->netto);
    EXPECT_FALSE(OrderStore(db).order(full)->netto);

    // Lines by article number, each with its options; an option without
    // price stays without price.
    const QList<TArtikel> lines = OrderStore(db).linesWithOptions(full).value();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].nr, QStringLiteral("A"));
    EXPECT_TRUE(lines[0].optionen.isEmpty());
    ASSERT_EQ(lines[1].optionen.size(), 2);
    EXPECT_EQ(lines[1].optionen[0].preis, 1.19);
    EXPECT_EQ(lines[1].optionen[1].id, noPrice);
    EXPECT_FALSE(lines[1].optionen[1].preis);
}

TEST_P(InvoiceDatabaseTest, NestedTransactionsUndoOnlyTheirOwnLevel)
{
    const int client = addClient(QStringLiteral("A"));
    // The order editor's transaction with a line editor's inside it.
    ASSERT_TRUE(db.begin());
    const int order = addOrder(client, 1);
    addLine(order, "kept", 1, 1, 19);
    ASSERT_TRUE(db.begin());
    addOption(addLine(order, "dropped", 1, 1, 19), 1);
    ASSERT_TRUE(db.rollback());
    ASSERT_TRUE(db.begin());
    addLine(order, "kept too", 1, 1, 19);
    ASSERT_TRUE(db.commit());
    ASSERT_TRUE(db.commit());
    EXPECT_EQ(db.transactionDepth(), 0);
    EXPECT_EQ(OrderStore(db).linesOfOrder(order).value().size(), 2);
    EXPECT_EQ(count("Optionen"), 0);

    // "No" on closing the order editor: the order and everything in it are gone.
    ASSERT_TRUE(db.begin());
    const int second = addOrder(client, 2);
    ASSERT_TRUE(db.begin());
    addOption(addLine(second, "x", 1, 1, 19), 1);
    ASSERT_TRUE(db.commit());
    ASSERT_TRUE(db.rollback());
    EXPECT_EQ(OrderStore(db).ordersOfClient(client).value().size(), 1);
    EXPECT_EQ(count("Artikel"), 2);
}

TEST_P(InvoiceDatabaseTest, MailOrderThatFailsPartWayLeavesNothing)
{
    const int client = addClient(QStringLiteral("A"));
    addOrder(client, 4);
    // A database that refuses one option, as a full disk or a broken value would.
    QSqlQuery q(db.connection());
    if (GetParam() == SqlDialect::SQLite) {
        ASSERT_TRUE(q.exec(QStringLiteral(
            "CREATE TRIGGER refuse BEFORE INSERT ON Optionen WHEN NEW.Option_Name = 'boom' "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    } else {
        ASSERT_TRUE(q.exec(
            QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN "
                           "IF NEW.option_name = 'boom' THEN RAISE EXCEPTION 'refused'; END IF; "
                           "RETURN NEW; END $$ LANGUAGE plpgsql")));
        ASSERT_TRUE(
            q.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Optionen FOR EACH ROW "
                                  "EXECUTE FUNCTION refuse()")));
    }
    TBestellung order;
    order.uuid = QStringLiteral("half");
    TArtikel line;
    line.anzahl = 1;
    TOption good;
    good.name = QStringLiteral("ok");
    TOption bad;
    bad.name = QStringLiteral("boom");
    line.optionen = {good, bad};
    KnownMessage message{
        QStringLiteral("uid-1"),  true, QStringLiteral("half"), {}, {}, 10, {}, false,
        KnownMessage::NotRefused, {}};
    EXPECT_EQ(MailboxStore(db)
                  .storeMailOrder(order, {line, line}, client, QStringLiteral("box"), &message)
                  .outcome,
              MailOrderStore::Failed);
    EXPECT_EQ(db.transactionDepth(), 0);
    EXPECT_EQ(MailboxStore(db).countOrdersWithUuid(QStringLiteral("half")), 0);
    EXPECT_EQ(count("Bestellung"), 1);
    EXPECT_EQ(count("Artikel"), 0);
    EXPECT_EQ(count("Optionen"), 0);
    EXPECT_TRUE(MailboxStore(db).knownMessages(client, QStringLiteral("box")).value().isEmpty());
    EXPECT_EQ(InvoiceNumberStore(db).nextInvoiceNumberForMail(), 5);
}

TEST_P(InvoiceDatabaseTest, OrdersNoBackEndCanStoreAreRefusedNotFailed)
{
    // Refused orders leave the database usable, so an import run goes on
    // after them instead of stopping at the same mail every time.
    const int client = addClient(QStringLiteral("A"));
    struct Case
    {
        const char *what;
        QString uuid;
        QDateTime zeit;
        MailOrderStore::Outcome outcome;
    };
    const Case cases[] = {
        {"identifier of 255 characters", QString(255, u'ü'), {}, MailOrderStore::Stored},
        {"identifier of 256 characters", QString(256, u'x'), {}, MailOrderStore::Refused},
        {"identifier of a megabyte", QString(1 << 20, u'x'), {}, MailOrderStore::Refused},
        {"year 9999", QStringLiteral("spaet"),
         QDateTime(QDate(9999, 12, 31), QTime(23, 59), Qt::UTC), MailOrderStore::Stored},
        {"year 10000", QStringLiteral("zu-spaet"),
         QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC), MailOrderStore::Refused},
        {"year 1 before Christ", QStringLiteral("zu-frueh"),
         QDateTime(QDate(-1, 1, 1), QTime(0, 0), Qt::UTC), MailOrderStore::Refused},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TBestellung order;
        order.uuid = c.uuid;
        order.zeit = c.zeit;
        EXPECT_EQ(MailboxStore(db).storeMailOrder(order, {}, client, QString(), nullptr).outcome,
                  c.outcome)
            << db.lastError().toStdString();
        EXPECT_EQ(db.transactionDepth(), 0);
    }
    EXPECT_EQ(count("Bestellung"), 2);
    EXPECT_EQ(InvoiceNumberStore(db).nextInvoiceNumberForMail(), 3);

    // After the largest number there is none; no number wraps around.
    addOrder(client, std::numeric_limits<int>::max());
    EXPECT_EQ(InvoiceNumberStore(db).nextInvoiceNumberForMail(), std::nullopt);
    EXPECT_EQ(InvoiceNumberStore(db).nextInvoiceNumberForClient(client), std::nullopt);
    EXPECT_EQ(
        MailboxStore(db).storeMailOrder(TBestellung(), {}, client, QString(), nullptr).outcome,
        MailOrderStore::Failed);
    EXPECT_EQ(count("Bestellung"), 3);
}

TEST_P(InvoiceDatabaseTest, ValuesAreBoundNotPasted)
{
    const int client = addClient(QStringLiteral("A"));
    TBestellung order;
    order.uuid = QStringLiteral("x\" OR \"1\"=\"1' OR '1'='1");
    order.nachname = QStringLiteral("O'Brien; DROP TABLE Bestellung; --");
    const MailOrderStore stored =
        MailboxStore(db).storeMailOrder(order, {}, client, QString(), nullptr);
    ASSERT_EQ(stored.outcome, MailOrderStore::Stored) << db.lastError().toStdString();
    EXPECT_EQ(OrderStore(db).order(stored.orderId)->uuid, order.uuid);
    EXPECT_EQ(OrderStore(db).order(stored.orderId)->nachname, order.nachname);
    EXPECT_EQ(MailboxStore(db).countOrdersWithUuid(order.uuid), 1);
    EXPECT_EQ(MailboxStore(db).countOrdersWithUuid(QStringLiteral("\" OR \"\"=\"")), 0);
    EXPECT_EQ(MailboxStore(db).countOrdersWithUuid(QStringLiteral("' OR ''='")), 0);
}

TEST_P(InvoiceDatabaseTest, TimestampsKeepTheirClockReadingInAnyTimeZone)
{
    // A zone with daylight saving; stored times must not move with it.
    const QByteArray previous = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    tzset();
    const int client = addClient(QStringLiteral("A"));
    // The last one does not exist as a Berlin local time (clocks jump from 2:00 to 3:00).
    const QList<QDateTime> times{QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC),
                                 QDateTime(QDate(1970, 1, 2), QTime(0, 0), Qt::UTC),
                                 QDateTime(QDate(2024, 3, 31), QTime(2, 30), Qt::UTC)};
    for (const QDateTime &time : times) {
        const int id = addOrder(client, 1, time);
        EXPECT_EQ(OrderStore(db).order(id)->zeit, time) << time.toString().toStdString();
    }
    EXPECT_EQ(OrderStore(db).orderList(client).value().first().zeit, times.first());
    qputenv("TZ", previous);
    tzset();
}

TEST_P(InvoiceDatabaseTest, LockHeldByAnotherUserIsReportedInTime)
{
    const int client = addClient(QStringLiteral("A"));
    const int order = addOrder(client, 1);
    QString error;
    const auto location = parseDatabaseUrl(vq::test::lastTestDatabaseUrl(), &error);
    ASSERT_TRUE(location) << error.toStdString();
    ASSERT_TRUE(db.setLockTimeout(300));

    // Another user's order editor: a transaction that changed the order and stays open.
    struct Case
    {
        const char *what;
        std::function<bool()> write;
    };
    TBestellung changed = *OrderStore(db).order(order);
    changed.bemerkung = QStringLiteral("von hier");
    TBestellung mailOrder;
    mailOrder.uuid = QStringLiteral("wartet");
    const Case cases[] = {
        {"the same order changed", [&] { return OrderStore(db).updateOrder(changed); }},
        {"an order that came by mail",
         [&] {
             return MailboxStore(db)
                        .storeMailOrder(mailOrder, {}, client, QString(), nullptr)
                        .outcome
                    == MailOrderStore::Stored;
         }},
    };
    const QString name = QStringLiteral("other_user");
    {
        QSqlDatabase other = vq::test::openPlainConnection(*location, name, &error);
        ASSERT_TRUE(other.isOpen()) << error.toStdString();
        QSqlQuery editor(other);
        ASSERT_TRUE(editor.exec(GetParam() == SqlDialect::SQLite ? QStringLiteral("BEGIN IMMEDIATE")
                                                                 : QStringLiteral("BEGIN")));
        ASSERT_TRUE(
            editor.exec(QStringLiteral("UPDATE Bestellung SET Bestellung_Bemerkung = 'dort' "
                                       "WHERE Bestellung_ID = %1")
                            .arg(order)));
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            QElapsedTimer timer;
            timer.start();
            EXPECT_FALSE(c.write());
            EXPECT_LT(timer.elapsed(), 5000);
            EXPECT_TRUE(db.lastErrorIsLock());
            EXPECT_EQ(
                db.lastError(),
                QStringLiteral("Die Datenbank ist gerade durch einen anderen Benutzer gesperrt."));
            EXPECT_EQ(db.transactionDepth(), 0);
        }
        ASSERT_TRUE(editor.exec(QStringLiteral("COMMIT")));
        editor = QSqlQuery();
        other.close();
    }
    QSqlDatabase::removeDatabase(name);
    // Free again: both go through, and the other user's change stays until overwritten.
    EXPECT_EQ(OrderStore(db).order(order)->bemerkung, QStringLiteral("dort"));
    for (const Case &c : cases)
        EXPECT_TRUE(c.write()) << c.what << ": " << db.lastError().toStdString();
}

TEST_P(InvoiceDatabaseTest, LevelWithAFailedStatementIsNeverCommittedSilently)
{
    const int client = addClient(QStringLiteral("A"));
    // The order editor's transaction; in the line editor's level a line is
    // refused (its order does not exist).
    ASSERT_TRUE(db.begin());
    const int order = addOrder(client, 1);
    ASSERT_TRUE(db.begin());
    TArtikel orphan;
    orphan.bestellungId = order + 1000;
    EXPECT_FALSE(OrderStore(db).insertLine(orphan));
    if (GetParam() == SqlDialect::PostgreSQL) {
        // PostgreSQL has thrown the transaction's work away up to a rollback:
        // neither level may say it was saved.
        EXPECT_FALSE(db.commit());
        EXPECT_EQ(db.transactionDepth(), 2);
        EXPECT_TRUE(db.lastError().startsWith(
            QStringLiteral("Die Änderungen können nicht gespeichert werden")));
        ASSERT_TRUE(db.rollback());
    } else {
        // SQLite undoes only the failed statement.
        ASSERT_TRUE(db.commit());
    }
    EXPECT_EQ(db.transactionDepth(), 1);
    ASSERT_TRUE(db.commit()) << db.lastError().toStdString();
    EXPECT_EQ(db.transactionDepth(), 0);
    EXPECT_EQ(OrderStore(db).ordersOfClient(client).value().size(), 1);

    // Without the rollback of the inner level the outer commit is refused,
    // never turned into a silent rollback of the whole session.
    ASSERT_TRUE(db.begin());
    addOrder(client, 2);
    EXPECT_FALSE(OrderStore(db).insertLine(orphan));
    if (GetParam() == SqlDialect::PostgreSQL) {
        EXPECT_FALSE(db.commit());
        EXPECT_EQ(db.transactionDepth(), 1);
        ASSERT_TRUE(db.rollback());
        EXPECT_EQ(OrderStore(db).ordersOfClient(client).value().size(), 1);
    } else {
        ASSERT_TRUE(db.commit());
        EXPECT_EQ(OrderStore(db).ordersOfClient(client).value().size(), 2);
    }
    EXPECT_EQ(db.transactionDepth(), 0);
}

TEST_P(InvoiceDatabaseTest, ControlCharactersAreStrippedAlikeOnBothBackEnds)
{
    // A NUL cannot be stored on PostgreSQL; tab and line breaks are text.
    struct Case
    {
        QString written, stored;
    };
    const Case cases[] = {
        {QStringLiteral("Mül") + QChar(0) + QStringLiteral("ler"), QStringLiteral("Müller")},
        {QStringLiteral("\x01\x02\x1b[31mrot\x7f"), QStringLiteral("[31mrot")},
        {QStringLiteral("Zeile 1\r\nZeile 2\tTab"), QStringLiteral("Zeile 1\r\nZeile 2\tTab")},
        {QString(QChar(0)), QString()},
        {QStringLiteral("\u0085\u200B€"), QStringLiteral("\u0085\u200B€")},
    };
    const int client = addClient(QStringLiteral("A"));
    for (const Case &c : cases) {
        TBestellung order;
        order.uuid = QStringLiteral("id-") + c.written;
        order.nachname = c.written;
        order.bemerkung = c.written;
        TArtikel line;
        line.nr = c.written;
        TOption option;
        option.name = c.written;
        line.optionen = {option};
        const MailOrderStore stored =
            MailboxStore(db).storeMailOrder(order, {line}, client, QString(), nullptr);
        ASSERT_EQ(stored.outcome, MailOrderStore::Stored) << db.lastError().toStdString();
        const TBestellung back = *OrderStore(db).order(stored.orderId);
        EXPECT_EQ(back.uuid, QStringLiteral("id-") + c.stored);
        EXPECT_EQ(back.nachname, c.stored);
        EXPECT_EQ(back.bemerkung, c.stored);
        EXPECT_EQ(OrderStore(db).linesOfOrder(stored.orderId).value().first().nr, c.stored);
        EXPECT_EQ(OrderStore(db)
                      .optionsOfLine(OrderStore(db).linesOfOrder(stored.orderId).value().first().id)
                      .value()
                      .first()
                      .name,
                  c.stored);
        // The same identifier, with or without the stripped characters, is the same order.
        EXPECT_EQ(MailboxStore(db).countOrdersWithUuid(QStringLiteral("id-") + c.written), 1);
        EXPECT_EQ(MailboxStore(db).storeMailOrder(order, {}, client, QString(), nullptr).outcome,
                  MailOrderStore::AlreadyThere);
    }
    TMandant mandant = *ClientStore(db).client(client);
    mandant.pop3 = QStringLiteral("mail") + QChar(0) + QStringLiteral(".example");
    ASSERT_TRUE(ClientStore(db).updateClient(mandant)) << db.lastError().toStdString();
    EXPECT_EQ(ClientStore(db).client(client)->pop3, QStringLiteral("mail.example"));
}

INSTANTIATE_TEST_SUITE_P(Backends, InvoiceDatabaseTest,
                         testing::Values(SqlDialect::SQLite, SqlDialect::PostgreSQL),
                         [](const testing::TestParamInfo<SqlDialect> &info) {
                             return std::string(vq::test::dialectName(info.param));
                         });

// The same data sorts alike on SQLite and PostgreSQL ---------------------------------

TEST(InvoiceSortOrder, SameDataSortsAlikeOnBothBackEnds)
{
    struct Listing
    {
        QStringList orders, lines, vat;
    };
    const auto listing = [](SqlDialect dialect, const QString &folder) {
        Listing result;
        InvoiceConnection db;
        QString error;
        EXPECT_TRUE(vq::test::openTestDatabase(db, dialect, folder, &error)) << error.toStdString();
        QSqlQuery raw(db.connection());
        if (dialect == SqlDialect::PostgreSQL) {
            // A server whose text sorts by a language's rules, not by code point.
            EXPECT_TRUE(
                raw.exec(QStringLiteral("ALTER TABLE Artikel ALTER COLUMN Artikel_Nr TYPE TEXT "
                                        "COLLATE \"de-x-icu\"")))
                << raw.lastError().text().toStdString();
        }
        TMandant mandant = newClient();
        const int client = ClientStore(db).insertClient(mandant).value_or(0);
        // Orders by invoice number with their dates; two without date.
        const std::pair<int, QDateTime> orders[] = {
            {1, QDateTime(QDate(2024, 5, 2), QTime(8, 0), Qt::UTC)}, {2, QDateTime()},
            {3, QDateTime(QDate(2024, 5, 1), QTime(8, 0), Qt::UTC)}, {4, QDateTime()},
            {5, QDateTime(QDate(2024, 5, 1), QTime(8, 0), Qt::UTC)},
        };
        int first = 0;
        for (const auto &[rechNr, zeit] : orders) {
            TBestellung order;
            order.mandantId = client;
            order.rechNr = rechNr;
            order.zeit = zeit;
            const int id = OrderStore(db).insertOrder(order).value_or(0);
            first = first ? first : id;
        }
        const char *numbers[] = {"b",   "a9", "",  "Ä", "B",     "_x",
                                 "a10", " z", "ß", "b", "Zebra", "äpfel"};
        double rate = 19;
        for (const char *nr : numbers) {
            TArtikel line;
            line.bestellungId = first;
            line.nr = QString::fromUtf8(nr);
            line.anzahl = 1;
            line.preis = 1;
            line.mwst = rate;
            rate = rate == 19 ? 7 : 19;
            EXPECT_TRUE(OrderStore(db).insertLine(line)) << db.lastError().toStdString();
        }
        // A line without number or rate, as another program may leave one.
        EXPECT_TRUE(raw.exec(
            QStringLiteral(
                "INSERT INTO Artikel (Artikel_BestellungID, Artikel_Anzahl, Artikel_Preis) "
                "VALUES (%1, 1, 1)")
                .arg(first)));
        const QList<OrderListRow> list = OrderStore(db).orderList(client).value();
        for (const OrderListRow &row : list)
            result.orders << QString::number(*row.rechNr);
        const QList<TArtikel> lines = OrderStore(db).linesOfOrder(first).value();
        for (const TArtikel &line : lines)
            result.lines << line.nr + u'/' + QString::number(line.mwst);
        const auto amounts = orderAmounts(*OrderStore(db).order(first),
                                          OrderStore(db).linesWithOptions(first).value(), nullptr);
        for (const VatRateAmounts &row : amounts.value().rates)
            result.vat << QString::number(row.rate) + u'/' + QString::number(row.grossCents / 100);
        return result;
    };
    QTemporaryDir sqliteDir, postgresDir;
    const Listing sqlite = listing(SqlDialect::SQLite, sqliteDir.path());
    const Listing postgres = listing(SqlDialect::PostgreSQL, postgresDir.path());
    vq::test::stopSharedPostgres();

    // Orders without date first, then oldest first, equal dates as they were added.
    EXPECT_EQ(sqlite.orders,
              (QStringList{QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("3"),
                           QStringLiteral("5"), QStringLiteral("1")}));
    // Lines by article number in code-point order, those without number first.
    EXPECT_EQ(sqlite.lines,
              (QStringList{QStringLiteral("/19"), QStringLiteral("/0"), QStringLiteral(" z/7"),
                           QStringLiteral("B/19"), QStringLiteral("Zebra/19"),
                           QStringLiteral("_x/7"), QStringLiteral("a10/19"), QStringLiteral("a9/7"),
                           QStringLiteral("b/19"), QStringLiteral("b/7"), QStringLiteral("Ä/7"),
                           QStringLiteral("ß/19"), QStringLiteral("äpfel/7")}));
    // The line without rate first.
    EXPECT_EQ(sqlite.vat,
              (QStringList{QStringLiteral("0/1"), QStringLiteral("7/6"), QStringLiteral("19/6")}));
    EXPECT_EQ(postgres.orders, sqlite.orders);
    EXPECT_EQ(postgres.lines, sqlite.lines);
    EXPECT_EQ(postgres.vat, sqlite.vat);
}

// The database file in the data folder -------------------------------------------

TEST(InvoiceDatabaseFile, FirstStartCopiesTemplateAndNeverOverwrites)
{
    QTemporaryDir program;
    const QString templateFile = program.filePath(QStringLiteral("datenbank.tdb"));
    ASSERT_TRUE(
        QFile::copy(QStringLiteral(VQ_PROGRAM_DIR "/rechtool/datenbank.tdb"), templateFile));
    const QString target = vq::appDataFile(QStringLiteral("datenbank.db"));
    QFile::remove(target);
    qunsetenv(kDatabaseEnvironment);
    {
        InvoiceConnection db;
        QString error;
        ASSERT_TRUE(db.openConfigured(QString(), program.path(), &error)) << error.toStdString();
        EXPECT_TRUE(QFile::exists(target));
        EXPECT_TRUE(ClientStore(db).clients().value().isEmpty());
        TMandant client = newClient();
        client.firma = QStringLiteral("Erster Start");
        ASSERT_TRUE(ClientStore(db).insertClient(client));
    }
    // A changed template does not replace the existing database.
    QFile::remove(templateFile);
    vq::test::writeFile(templateFile, "not a database");
    {
        InvoiceConnection db;
        QString error;
        ASSERT_TRUE(db.openConfigured(QString(), program.path(), &error)) << error.toStdString();
        ASSERT_EQ(ClientStore(db).clients().value().size(), 1);
        EXPECT_EQ(ClientStore(db).clients().value().first().firma, QStringLiteral("Erster Start"));
    }
    QFile::remove(target);
}

TEST(InvoiceDatabaseFile, CreatedReadableByItsOwnerOnlyWhateverTheUmask)
{
    const mode_t previous = ::umask(022);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("datenbank.db"));
    {
        InvoiceConnection db;
        QString error;
        ASSERT_TRUE(
            db.openSQLite(file, QStringLiteral(VQ_PROGRAM_DIR "/rechtool/datenbank.tdb"), &error))
            << error.toStdString();
        TMandant client = newClient();
        client.password = QStringLiteral("geheim");
        ASSERT_TRUE(ClientStore(db).insertClient(client)); // with the -wal and -shm files open
        for (const char *suffix : {"", "-wal", "-shm"}) {
            struct stat info
            {
            };
            ASSERT_EQ(
                ::stat(QFile::encodeName(file + QString::fromLatin1(suffix)).constData(), &info), 0)
                << suffix;
            EXPECT_EQ(info.st_mode & 0777, 0600u) << suffix;
        }
    }
    // Nothing of the copy is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.neu-*")}, QDir::Files).size(), 0);
    ::umask(previous);
}

TEST(InvoiceDatabaseFile, DatabaseChosenByUrlOrEnvironment)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("other.db"));
    qputenv(kDatabaseEnvironment, (QStringLiteral("sqlite://") + file).toUtf8());
    InvoiceConnection db;
    QString error;
    ASSERT_TRUE(db.openConfigured(QString(), QStringLiteral(VQ_PROGRAM_DIR "/rechtool"), &error))
        << error.toStdString();
    EXPECT_TRUE(QFile::exists(file));
    qunsetenv(kDatabaseEnvironment);

    struct Case
    {
        const char *url;
        bool valid;
        SqlDialect dialect;
        const char *host;
        int port;
        const char *name;
    };
    const Case cases[] = {
        {"sqlite:///tmp/a.db", true, SqlDialect::SQLite, "", 0, ""},
        {"postgresql://vq:geheim@127.0.0.1:5433/rechnung", true, SqlDialect::PostgreSQL,
         "127.0.0.1", 5433, "rechnung"},
        {"postgres://vq@db.local/vq", true, SqlDialect::PostgreSQL, "db.local", 5432, "vq"},
        {"mysql://x@y/z", false, SqlDialect::SQLite, "", 0, ""},
        {"datenbank.db", false, SqlDialect::SQLite, "", 0, ""},
    };
    for (const Case &c : cases) {
        const auto location = parseDatabaseUrl(QString::fromLatin1(c.url), &error);
        ASSERT_EQ(location.has_value(), c.valid) << c.url;
        if (!c.valid || c.dialect == SqlDialect::SQLite)
            continue;
        EXPECT_EQ(location->host, QString::fromLatin1(c.host)) << c.url;
        EXPECT_EQ(location->port, c.port) << c.url;
        EXPECT_EQ(location->name, QString::fromLatin1(c.name)) << c.url;
    }
}

TEST(InvoiceClients, AcceptCopiesInvoiceTemplateOnceAndNeedsAClient)
{
    QTemporaryDir dir;
    QTemporaryDir program;
    InvoiceConnection db;
    QString error;
    ASSERT_TRUE(vq::test::openTestDatabase(db, SqlDialect::SQLite, dir.path(), &error));
    vq::test::writeFile(program.filePath(QStringLiteral("rechnung.rav")), "default");
    CurrentClient current(db, program.path());

    QString message;
    EXPECT_FALSE(current.accept(1, &message));
    EXPECT_EQ(message, QStringLiteral("Bitte zuerst einen Mandanten anlegen."));
    EXPECT_FALSE(current.isSet());

    TMandant client = newClient();
    EXPECT_EQ(client.port, 110);
    client.waehrung = QStringLiteral("CHF");
    const auto first = ClientStore(db).insertClient(client);
    const auto second = ClientStore(db).insertClient(client);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(ClientStore(db).client(*first)->port, 110);
    QFile::remove(clientTemplatePath(*first));
    vq::test::writeFile(clientTemplatePath(*second), "edited");

    ASSERT_TRUE(current.accept(*first, &message));
    EXPECT_EQ(vq::test::readFile(clientTemplatePath(*first)), "default");
    ASSERT_TRUE(current.accept(*second, &message));
    EXPECT_EQ(vq::test::readFile(clientTemplatePath(*second)), "edited");
    EXPECT_EQ(current.id(), *second);
    EXPECT_EQ(current.currency(), QStringLiteral("CHF"));

    // An edit is seen at the next read; deleting leaves the template file.
    client = *ClientStore(db).client(*second);
    client.waehrung = QStringLiteral("EUR");
    ASSERT_TRUE(ClientStore(db).updateClient(client));
    EXPECT_EQ(current.currency(), QStringLiteral("EUR"));
    ASSERT_TRUE(ClientStore(db).deleteClient(*second));
    EXPECT_TRUE(QFile::exists(clientTemplatePath(*second)));
}

} // namespace
