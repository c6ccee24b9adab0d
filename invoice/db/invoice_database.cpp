#include "invoice_database.h"

#include "GlobalFunctions.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSet>
#include <QSqlRecord>
#include <QUrl>

namespace vq::invoice {

namespace {

QAtomicInt connectionCounter;

QVariant nullable(const std::optional<int> &value)
{
    return value ? QVariant(*value) : QVariant(QMetaType(QMetaType::Int));
}

QVariant nullable(const std::optional<double> &value)
{
    return value ? QVariant(*value) : QVariant(QMetaType(QMetaType::Double));
}

std::optional<int> optionalInt(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

std::optional<double> optionalDouble(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    return value.toDouble();
}

// Reads a column by name; PostgreSQL returns the names in lower case, the
// record lookup ignores case.
QVariant col(const QSqlQuery &query, const char *name)
{
    return query.value(QString::fromLatin1(name));
}

TMandant readClient(const QSqlQuery &q)
{
    TMandant c;
    c.id = col(q, "Mandant_ID").toInt();
    c.firma = col(q, "Mandant_Firma").toString();
    c.name = col(q, "Mandant_Name").toString();
    c.vorname = col(q, "Mandant_Vorname").toString();
    c.strasse = col(q, "Mandant_Strasse").toString();
    c.plz = col(q, "Mandant_PLZ").toString();
    c.ort = col(q, "Mandant_Ort").toString();
    c.land = col(q, "Mandant_Land").toString();
    c.pop3 = col(q, "Mandant_POP3").toString();
    c.username = col(q, "Mandant_Username").toString();
    c.password = col(q, "Mandant_Password").toString();
    c.port = col(q, "Mandant_Port").toInt();
    c.email = col(q, "Mandant_EMail").toString();
    c.rechnungsfuss = col(q, "Mandant_Rechnungsfuss").toString();
    c.waehrung = col(q, "Mandant_Waehrung").toString();
    c.verschluesselung = col(q, "Mandant_Verschluesselung").toInt();
    return c;
}

QVariantList clientValues(const TMandant &c)
{
    return {c.firma, c.name, c.vorname, c.strasse, c.plz, c.ort, c.land, c.pop3, c.username,
            c.password, c.port, c.email, c.rechnungsfuss, c.waehrung, c.verschluesselung};
}

const QString kClientColumns = QStringLiteral(
    "Mandant_Firma, Mandant_Name, Mandant_Vorname, Mandant_Strasse, Mandant_PLZ, Mandant_Ort, "
    "Mandant_Land, Mandant_POP3, Mandant_Username, Mandant_Password, Mandant_Port, Mandant_EMail, "
    "Mandant_Rechnungsfuss, Mandant_Waehrung, Mandant_Verschluesselung");

TBestellung readOrder(const QSqlQuery &q)
{
    TBestellung o;
    o.id = col(q, "Bestellung_ID").toInt();
    o.mandantId = col(q, "Bestellung_MandantID").toInt();
    o.rechNr = optionalInt(col(q, "Bestellung_RechNr"));
    o.uuid = col(q, "Bestellung_UUID").toString();
    o.zeit = TInvoiceDatabase::timestampFrom(col(q, "Bestellung_Zeit"));
    o.firma = col(q, "Bestellung_Firma").toString();
    o.name = col(q, "Bestellung_Name").toString();
    o.nachname = col(q, "Bestellung_Nachname").toString();
    o.strasse = col(q, "Bestellung_Strasse").toString();
    o.plz = col(q, "Bestellung_PLZ").toString();
    o.ort = col(q, "Bestellung_Ort").toString();
    o.land = col(q, "Bestellung_Land").toString();
    o.telefon = col(q, "Bestellung_Telefon").toString();
    o.email = col(q, "Bestellung_EMail").toString();
    o.homepage = col(q, "Bestellung_Homepage").toString();
    o.ip = col(q, "Bestellung_IP").toString();
    o.status = col(q, "Bestellung_Status").toInt();
    o.bemerkung = col(q, "Bestellung_Bemerkung").toString();
    return o;
}

const QString kOrderColumns = QStringLiteral(
    "Bestellung_MandantID, Bestellung_RechNr, Bestellung_UUID, Bestellung_Zeit, Bestellung_Firma, "
    "Bestellung_Name, Bestellung_Nachname, Bestellung_Strasse, Bestellung_PLZ, Bestellung_Ort, "
    "Bestellung_Land, Bestellung_Telefon, Bestellung_EMail, Bestellung_Homepage, Bestellung_IP, "
    "Bestellung_Status, Bestellung_Bemerkung");

QVariantList orderValues(const TBestellung &o)
{
    return {o.mandantId,
            nullable(o.rechNr),
            o.uuid,
            o.zeit.isValid() ? QVariant(TInvoiceDatabase::timestampText(o.zeit))
                             : QVariant(QMetaType(QMetaType::QString)),
            o.firma, o.name, o.nachname, o.strasse, o.plz, o.ort, o.land, o.telefon, o.email,
            o.homepage, o.ip, o.status, o.bemerkung};
}

QString placeholders(int count)
{
    QStringList marks;
    for (int i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

QString assignments(const QString &columns)
{
    QStringList parts;
    for (const QString &column : columns.split(QStringLiteral(", ")))
        parts << column + QStringLiteral(" = ?");
    return parts.join(QStringLiteral(", "));
}

TOption readOption(const QSqlQuery &q)
{
    TOption o;
    o.id = col(q, "Option_ID").toInt();
    o.artikelId = col(q, "Option_ArtikelID").toInt();
    o.name = col(q, "Option_Name").toString();
    o.wert = col(q, "Option_Wert").toString();
    o.preis = optionalDouble(col(q, "Option_Preis"));
    return o;
}

} // namespace

std::optional<DatabaseLocation> parseDatabaseUrl(const QString &text, QString *error)
{
    const QUrl url(text, QUrl::StrictMode);
    DatabaseLocation location;
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && scheme == QStringLiteral("sqlite") && !url.path().isEmpty()) {
        location.dialect = SqlDialect::SQLite;
        location.file = url.path();
        return location;
    }
    if (url.isValid() && (scheme == QStringLiteral("postgresql") || scheme == QStringLiteral("postgres"))
        && !url.host().isEmpty()) {
        location.dialect = SqlDialect::PostgreSQL;
        location.host = url.host();
        location.port = url.port(5432);
        location.user = url.userName();
        location.password = url.password();
        location.name = url.path().mid(1);
        if (location.name.isEmpty())
            location.name = location.user;
        return location;
    }
    if (error)
        *error = QStringLiteral("Ungültige Datenbank-Adresse \"%1\" (erwartet: sqlite:///Pfad/datei.db "
                                "oder postgresql://Benutzer:Passwort@Server:Port/Datenbank).")
                     .arg(text);
    return std::nullopt;
}

TInvoiceDatabase::TInvoiceDatabase()
    : m_connectionName(QStringLiteral("vq_invoice_%1").arg(connectionCounter.fetchAndAddRelaxed(1)))
{
}

TInvoiceDatabase::~TInvoiceDatabase()
{
    close();
}

void TInvoiceDatabase::close()
{
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    m_statements.clear();
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
    m_depth = 0;
}

QSqlDatabase TInvoiceDatabase::connection() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

bool TInvoiceDatabase::openConfigured(const QString &url, const QString &programFolder, QString *error)
{
    QString chosen = url;
    if (chosen.isEmpty())
        chosen = qEnvironmentVariable(kDatabaseEnvironment);
    if (chosen.isEmpty()) {
        // Data folder, one level created when missing.
        const QString file = QDir(vq::appDataFolder()).filePath(QString::fromUtf16(kDatabaseFileName));
        return openSQLite(file, QDir(programFolder).filePath(QString::fromUtf16(kDatabaseTemplateName)),
                          error);
    }
    const auto location = parseDatabaseUrl(chosen, error);
    if (!location)
        return false;
    if (location->dialect == SqlDialect::SQLite)
        return openSQLite(location->file,
                          QDir(programFolder).filePath(QString::fromUtf16(kDatabaseTemplateName)), error);
    return openPostgreSQL(*location, error);
}

bool TInvoiceDatabase::openSQLite(const QString &file, const QString &templatePath, QString *error)
{
    close();
    if (!QFileInfo::exists(file) && QFileInfo::exists(templatePath)) {
        // The copy is not verified; a failed copy shows up as the failure to open.
        QFile::copy(templatePath, file);
        QFile(file).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                   | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    }
    if (!QFileInfo::exists(file)) {
        if (error)
            *error = QStringLiteral("Die Datenbank \"%1\" fehlt und die Vorlage \"%2\" wurde nicht gefunden.")
                         .arg(file, templatePath);
        return false;
    }
    m_dialect = SqlDialect::SQLite;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    db.setDatabaseName(file);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        if (error)
            *error = db.lastError().text();
        close();
        return false;
    }
    return afterOpen(error);
}

bool TInvoiceDatabase::openPostgreSQL(const DatabaseLocation &location, QString *error)
{
    close();
    m_dialect = SqlDialect::PostgreSQL;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connectionName);
    db.setHostName(location.host);
    db.setPort(location.port);
    db.setUserName(location.user);
    db.setPassword(location.password);
    db.setDatabaseName(location.name);
    db.setConnectOptions(QStringLiteral("connect_timeout=10"));
    if (!db.open()) {
        if (error)
            *error = db.lastError().text();
        close();
        return false;
    }
    return afterOpen(error);
}

bool TInvoiceDatabase::afterOpen(QString *error)
{
    auto fail = [&]() {
        if (error)
            *error = m_lastError;
        close();
        return false;
    };
    if (m_dialect == SqlDialect::SQLite) {
        // Relations are enforced per connection. WAL lets a second process read
        // while the module writes, and commits cost no flush each.
        if (!exec(QStringLiteral("PRAGMA foreign_keys = ON"))
            || !exec(QStringLiteral("PRAGMA journal_mode = WAL"))
            || !exec(QStringLiteral("PRAGMA synchronous = NORMAL")))
            return fail();
    } else {
        // Timestamps are clock readings; the session must not shift them.
        if (!exec(QStringLiteral("SET TIME ZONE 'UTC'")))
            return fail();
        QSqlQuery probe(connection());
        probe.exec(QStringLiteral("SELECT 1 FROM information_schema.tables WHERE table_name = 'schemaversion'"));
        if (!probe.next()) {
            // A new, empty server database receives the schema the SQLite template holds.
            if (!begin())
                return fail();
            for (const QString &statement : schemaStatements(SqlDialect::PostgreSQL)) {
                if (!exec(statement)) {
                    const QString reason = m_lastError;
                    rollback();
                    m_lastError = reason;
                    return fail();
                }
            }
            if (!commit())
                return fail();
        }
    }
    QSqlQuery version(connection());
    if (!version.exec(QStringLiteral("SELECT Version FROM Schemaversion")) || !version.next()) {
        m_lastError = QStringLiteral("Die Datei ist keine Rechnungsdatenbank: %1").arg(version.lastError().text());
        return fail();
    }
    if (version.value(0).toInt() > kSchemaVersion) {
        m_lastError = QStringLiteral("Die Datenbank stammt von einer neueren Programmversion (Schema %1).")
                          .arg(version.value(0).toInt());
        return fail();
    }
    return true;
}

bool TInvoiceDatabase::exec(const QString &sql, const QVariantList &values)
{
    if (values.isEmpty()) {
        // Statements without values (SET, SAVEPOINT, LOCK) cannot be prepared everywhere.
        QSqlQuery query(connection());
        if (query.exec(sql))
            return true;
        m_lastError = query.lastError().text();
        return false;
    }
    QSqlQuery *query = statement(sql, values);
    if (!query)
        return false;
    const bool ok = query->exec();
    if (!ok)
        m_lastError = query->lastError().text();
    query->finish();
    return ok;
}

QSqlQuery *TInvoiceDatabase::statement(const QString &sql, const QVariantList &values)
{
    // The import sends the same few statements thousands of times; parsing
    // them once per connection is what makes it fast.
    auto it = m_statements.find(sql);
    if (it == m_statements.end()) {
        QSqlQuery query(connection());
        query.setForwardOnly(true);
        if (!query.prepare(sql)) {
            m_lastError = query.lastError().text();
            return nullptr;
        }
        it = m_statements.insert(sql, query);
    }
    for (int i = 0; i < values.size(); ++i)
        it->bindValue(i, values[i]);
    return &*it;
}

std::optional<int> TInvoiceDatabase::insertReturningKey(const QString &sql, const QVariantList &values)
{
    // Both SQLite (3.35 and later) and PostgreSQL return the new key this way.
    QSqlQuery *query = statement(sql, values);
    if (!query)
        return std::nullopt;
    std::optional<int> key;
    if (query->exec() && query->next())
        key = query->value(0).toInt();
    else
        m_lastError = query->lastError().text();
    query->finish();
    return key;
}

// Transactions --------------------------------------------------------------

bool TInvoiceDatabase::begin()
{
    const bool ok = m_depth == 0 ? connection().transaction()
                                 : exec(QStringLiteral("SAVEPOINT vq_level_%1").arg(m_depth));
    if (!ok) {
        if (m_depth == 0)
            m_lastError = connection().lastError().text();
        return false;
    }
    ++m_depth;
    return true;
}

bool TInvoiceDatabase::commit()
{
    if (m_depth == 0)
        return false;
    --m_depth;
    if (m_depth == 0) {
        if (connection().commit())
            return true;
        m_lastError = connection().lastError().text();
        connection().rollback();
        return false;
    }
    return exec(QStringLiteral("RELEASE SAVEPOINT vq_level_%1").arg(m_depth));
}

bool TInvoiceDatabase::rollback()
{
    if (m_depth == 0)
        return false;
    --m_depth;
    if (m_depth == 0)
        return connection().rollback();
    // ROLLBACK TO keeps the savepoint; release it so the level is gone.
    return exec(QStringLiteral("ROLLBACK TO SAVEPOINT vq_level_%1").arg(m_depth))
        && exec(QStringLiteral("RELEASE SAVEPOINT vq_level_%1").arg(m_depth));
}

// Timestamps ----------------------------------------------------------------

QString TInvoiceDatabase::timestampText(const QDateTime &time)
{
    // The clock reading as written; callers pass UTC date-times.
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QDateTime TInvoiceDatabase::timestampFrom(const QVariant &value)
{
    // Clock readings travel as UTC date-times: no zone, no daylight-saving gap.
    if (value.isNull())
        return {};
    if (value.metaType().id() == QMetaType::QDateTime) {
        const QDateTime time = value.toDateTime();
        return QDateTime(time.date(), time.time(), Qt::UTC);
    }
    QString text = value.toString();
    text.replace(u'T', u' ');
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    QTime time = QTime::fromString(text.mid(11, 8), QStringLiteral("HH:mm:ss"));
    if (!time.isValid())
        time = QTime(0, 0);
    return date.isValid() ? QDateTime(date, time, Qt::UTC) : QDateTime();
}

// Clients -------------------------------------------------------------------

QList<TMandant> TInvoiceDatabase::clients()
{
    QList<TMandant> result;
    QSqlQuery q(connection());
    if (q.exec(QStringLiteral("SELECT * FROM Mandant ORDER BY Mandant_ID")))
        while (q.next())
            result << readClient(q);
    return result;
}

std::optional<TMandant> TInvoiceDatabase::client(int id)
{
    QSqlQuery q(connection());
    q.prepare(QStringLiteral("SELECT * FROM Mandant WHERE Mandant_ID = ?"));
    q.addBindValue(id);
    if (q.exec() && q.next())
        return readClient(q);
    m_lastError = q.lastError().text();
    return std::nullopt;
}

std::optional<int> TInvoiceDatabase::insertClient(const TMandant &client)
{
    return insertReturningKey(QStringLiteral("INSERT INTO Mandant (%1) VALUES (%2) RETURNING Mandant_ID")
                                  .arg(kClientColumns, placeholders(15)),
                              clientValues(client));
}

bool TInvoiceDatabase::updateClient(const TMandant &client)
{
    QVariantList values = clientValues(client);
    values << client.id;
    return exec(QStringLiteral("UPDATE Mandant SET %1 WHERE Mandant_ID = ?").arg(assignments(kClientColumns)),
                values);
}

bool TInvoiceDatabase::deleteClient(int id)
{
    // The database deletes the client's orders, lines, options and known messages with it.
    return exec(QStringLiteral("DELETE FROM Mandant WHERE Mandant_ID = ?"), {id});
}

// Orders --------------------------------------------------------------------

QList<OrderListRow> TInvoiceDatabase::orderList(int mandantId)
{
    QList<OrderListRow> result;
    QSqlQuery q(connection());
    // Oldest first, so that the last row is the newest order.
    q.prepare(QStringLiteral("SELECT * FROM AbfMainWindowBest WHERE Bestellung_MandantID = ? "
                             "ORDER BY Bestellung_Zeit, Bestellung_ID"));
    q.addBindValue(mandantId);
    if (!q.exec())
        m_lastError = q.lastError().text();
    while (q.next()) {
        OrderListRow row;
        row.rechNr = optionalInt(col(q, "Bestellung_RechNr"));
        row.zeit = timestampFrom(col(q, "Bestellung_Zeit"));
        row.name = col(q, "Bestellung_Name").toString();
        row.firma = col(q, "Bestellung_Firma").toString();
        row.nachname = col(q, "Bestellung_Nachname").toString();
        row.summeGesamt = col(q, "SummeGesamt").toDouble();
        row.statusBestellung = col(q, "StatusBestellung").toString();
        row.bestellungId = col(q, "Bestellung_ID").toInt();
        row.mandantId = col(q, "Bestellung_MandantID").toInt();
        result << row;
    }
    return result;
}

QList<TBestellung> TInvoiceDatabase::ordersOfClient(int mandantId)
{
    QList<TBestellung> result;
    QSqlQuery q(connection());
    q.prepare(QStringLiteral("SELECT * FROM Bestellung WHERE Bestellung_MandantID = ? ORDER BY Bestellung_ID"));
    q.addBindValue(mandantId);
    q.exec();
    while (q.next())
        result << readOrder(q);
    return result;
}

std::optional<TBestellung> TInvoiceDatabase::order(int bestellungId)
{
    QSqlQuery q(connection());
    q.prepare(QStringLiteral("SELECT * FROM Bestellung WHERE Bestellung_ID = ? ORDER BY Bestellung_Zeit"));
    q.addBindValue(bestellungId);
    if (q.exec() && q.next())
        return readOrder(q);
    return std::nullopt;
}

std::optional<int> TInvoiceDatabase::insertOrder(const TBestellung &order)
{
    return insertReturningKey(QStringLiteral("INSERT INTO Bestellung (%1) VALUES (%2) RETURNING Bestellung_ID")
                                  .arg(kOrderColumns, placeholders(17)),
                              orderValues(order));
}

bool TInvoiceDatabase::updateOrder(const TBestellung &order)
{
    QVariantList values = orderValues(order);
    values << order.id;
    return exec(QStringLiteral("UPDATE Bestellung SET %1 WHERE Bestellung_ID = ?").arg(assignments(kOrderColumns)),
                values);
}

bool TInvoiceDatabase::deleteOrder(int bestellungId)
{
    return exec(QStringLiteral("DELETE FROM Bestellung WHERE Bestellung_ID = ?"), {bestellungId});
}

QList<TArtikel> TInvoiceDatabase::linesOfOrder(int bestellungId)
{
    QList<TArtikel> result;
    QSqlQuery q(connection());
    q.prepare(QStringLiteral(
        "SELECT *, Artikel_Anzahl * Artikel_Preis AS Artikel_Gesamtpreis, "
        "((Artikel_Anzahl * Artikel_Preis * Artikel_Mwst) / (Artikel_Mwst + 100)) AS Artikel_GesamtMwst "
        "FROM Artikel WHERE Artikel_BestellungID = ? ORDER BY Artikel_Nr, Artikel_ID"));
    q.addBindValue(bestellungId);
    q.exec();
    while (q.next()) {
        TArtikel line;
        line.id = col(q, "Artikel_ID").toInt();
        line.bestellungId = col(q, "Artikel_BestellungID").toInt();
        line.nr = col(q, "Artikel_Nr").toString();
        line.name = col(q, "Artikel_Name").toString();
        line.anzahl = col(q, "Artikel_Anzahl").toInt();
        line.preis = col(q, "Artikel_Preis").toDouble();
        line.mwst = col(q, "Artikel_Mwst").toDouble();
        line.gesamtpreis = col(q, "Artikel_Gesamtpreis").toDouble();
        line.gesamtMwst = col(q, "Artikel_GesamtMwst").toDouble();
        result << line;
    }
    return result;
}

std::optional<int> TInvoiceDatabase::insertLine(const TArtikel &line)
{
    return insertReturningKey(
        QStringLiteral("INSERT INTO Artikel (Artikel_BestellungID, Artikel_Nr, Artikel_Name, Artikel_Anzahl, "
                       "Artikel_Preis, Artikel_Mwst) VALUES (?, ?, ?, ?, ?, ?) RETURNING Artikel_ID"),
        {line.bestellungId, line.nr, line.name, line.anzahl, line.preis, line.mwst});
}

bool TInvoiceDatabase::updateLine(const TArtikel &line)
{
    return exec(QStringLiteral("UPDATE Artikel SET Artikel_Nr = ?, Artikel_Name = ?, Artikel_Anzahl = ?, "
                               "Artikel_Preis = ?, Artikel_Mwst = ? WHERE Artikel_ID = ?"),
                {line.nr, line.name, line.anzahl, line.preis, line.mwst, line.id});
}

bool TInvoiceDatabase::deleteLine(int artikelId)
{
    return exec(QStringLiteral("DELETE FROM Artikel WHERE Artikel_ID = ?"), {artikelId});
}

QList<TOption> TInvoiceDatabase::optionsOfLine(int artikelId)
{
    QList<TOption> result;
    QSqlQuery q(connection());
    q.prepare(QStringLiteral("SELECT * FROM Optionen WHERE Option_ArtikelID = ? ORDER BY Option_ID"));
    q.addBindValue(artikelId);
    q.exec();
    while (q.next())
        result << readOption(q);
    return result;
}

std::optional<int> TInvoiceDatabase::insertOption(const TOption &option)
{
    return insertReturningKey(QStringLiteral("INSERT INTO Optionen (Option_ArtikelID, Option_Name, Option_Wert, "
                                             "Option_Preis) VALUES (?, ?, ?, ?) RETURNING Option_ID"),
                              {option.artikelId, option.name, option.wert, nullable(option.preis)});
}

bool TInvoiceDatabase::updateOption(const TOption &option)
{
    return exec(QStringLiteral("UPDATE Optionen SET Option_Name = ?, Option_Wert = ?, Option_Preis = ? "
                               "WHERE Option_ID = ?"),
                {option.name, option.wert, nullable(option.preis), option.id});
}

bool TInvoiceDatabase::deleteOption(int optionId)
{
    return exec(QStringLiteral("DELETE FROM Optionen WHERE Option_ID = ?"), {optionId});
}

QList<OptionReportRow> TInvoiceDatabase::optionsForReport()
{
    QList<OptionReportRow> result;
    QSqlQuery q(connection());
    // The amount is written out again where its name cannot be reused.
    q.exec(QStringLiteral(
        "SELECT Optionen.Option_ID, Optionen.Option_ArtikelID, Optionen.Option_Name, Optionen.Option_Wert, "
        "Artikel.Artikel_Mwst, Artikel.Artikel_Anzahl, Optionen.Option_Preis, "
        "(Optionen.Option_Preis * Artikel.Artikel_Anzahl) AS Gesamtpreis, "
        "((Optionen.Option_Preis * Artikel.Artikel_Anzahl * Artikel.Artikel_Mwst) / (Artikel.Artikel_Mwst + 100)) "
        "AS Gesamtmwst "
        "FROM Artikel INNER JOIN Optionen ON Artikel.Artikel_ID = Optionen.Option_ArtikelID "
        "ORDER BY Optionen.Option_ID"));
    while (q.next()) {
        OptionReportRow row;
        row.optionId = col(q, "Option_ID").toInt();
        row.artikelId = col(q, "Option_ArtikelID").toInt();
        row.name = col(q, "Option_Name").toString();
        row.wert = col(q, "Option_Wert").toString();
        row.artikelMwst = col(q, "Artikel_Mwst").toDouble();
        row.artikelAnzahl = col(q, "Artikel_Anzahl").toInt();
        row.preis = optionalDouble(col(q, "Option_Preis"));
        row.gesamtpreis = optionalDouble(col(q, "Gesamtpreis"));
        row.gesamtMwst = optionalDouble(col(q, "Gesamtmwst"));
        result << row;
    }
    return result;
}

QList<VatRow> TInvoiceDatabase::vatBreakdown()
{
    QList<VatRow> result;
    QSqlQuery q(connection());
    q.exec(QStringLiteral("SELECT * FROM Abfrage_Mwst ORDER BY Artikel_Mwst ASC, Bestellung_ID"));
    while (q.next()) {
        VatRow row;
        row.bestellungId = col(q, "Bestellung_ID").toInt();
        row.mwst = col(q, "Artikel_Mwst").toDouble();
        row.summeGesamt = col(q, "SummeGesamt").toDouble();
        row.mwstBetrag = col(q, "Mwst").toDouble();
        result << row;
    }
    return result;
}

// States --------------------------------------------------------------------

QList<StatusRow> TInvoiceDatabase::states()
{
    QList<StatusRow> result;
    QSqlQuery q(connection());
    q.exec(QStringLiteral("SELECT * FROM Status ORDER BY ID"));
    while (q.next())
        result << StatusRow{col(q, "ID").toInt(), col(q, "Status").toString()};
    return result;
}

std::optional<int> TInvoiceDatabase::insertState(const QString &name)
{
    return insertReturningKey(QStringLiteral("INSERT INTO Status (Status) VALUES (?) RETURNING ID"), {name});
}

bool TInvoiceDatabase::renameState(int id, const QString &name)
{
    return exec(QStringLiteral("UPDATE Status SET Status = ? WHERE ID = ?"), {name, id});
}

bool TInvoiceDatabase::deleteState(int id, QString *message)
{
    if (exec(QStringLiteral("DELETE FROM Status WHERE ID = ?"), {id}))
        return true;
    QSqlQuery q(connection());
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM Bestellung WHERE Bestellung_Status = ?"));
    q.addBindValue(id);
    const bool used = q.exec() && q.next() && q.value(0).toInt() > 0;
    if (message)
        *message = used ? QStringLiteral("Dieser Status kann nicht gelöscht werden, da er bereits verwendet wird.")
                        : m_lastError;
    return false;
}

// Invoice numbers -----------------------------------------------------------

int TInvoiceDatabase::nextInvoiceNumberForClient(int mandantId)
{
    // Empty numbers never count as the highest.
    QSqlQuery q(connection());
    q.prepare(QStringLiteral("SELECT MAX(Bestellung_RechNr) FROM Bestellung WHERE Bestellung_MandantID = ?"));
    q.addBindValue(mandantId);
    if (!q.exec() || !q.next() || q.value(0).isNull())
        return 1;
    bool ok = false;
    const int highest = q.value(0).toInt(&ok);
    return ok ? highest + 1 : 1;
}

int TInvoiceDatabase::nextInvoiceNumberForMail()
{
    // MAX instead of the first row in descending order: PostgreSQL sorts empty
    // numbers first there, and an empty number never counts as the highest.
    QSqlQuery *q = statement(QStringLiteral("SELECT MAX(Bestellung_RechNr) FROM Bestellung WHERE 1 = ?"), {1});
    int next = 1;
    if (q && q->exec() && q->next())
        next = q->value(0).toInt() + 1;
    if (q)
        q->finish();
    return next;
}

int TInvoiceDatabase::countOrdersWithUuid(const QString &uuid)
{
    QSqlQuery *q = statement(QStringLiteral("SELECT COUNT(*) AS Anzahl FROM Bestellung WHERE Bestellung_UUID = ?"),
                             {uuid});
    if (!q)
        return -1;
    int count = -1;
    if (q->exec() && q->next())
        count = q->value(0).toInt();
    else
        m_lastError = q->lastError().text();
    q->finish();
    return count;
}

std::optional<int> TInvoiceDatabase::storeMailOrder(TBestellung order, const QList<TArtikel> &lines,
                                                    int mandantId, const QString &mailbox,
                                                    const KnownMessage *message)
{
    if (!begin())
        return std::nullopt;
    auto fail = [&]() -> std::optional<int> {
        const QString reason = m_lastError;
        rollback();
        m_lastError = reason;
        return std::nullopt;
    };
    // Two imports on one server must not hand out the same number.
    if (m_dialect == SqlDialect::PostgreSQL
        && !exec(QStringLiteral("LOCK TABLE Bestellung IN SHARE ROW EXCLUSIVE MODE")))
        return fail();
    order.mandantId = mandantId;
    order.status = 1;
    order.rechNr = nextInvoiceNumberForMail();
    const auto orderId = insertOrder(order);
    if (!orderId)
        return fail();
    for (TArtikel line : lines) {
        line.bestellungId = *orderId;
        const auto lineId = insertLine(line);
        if (!lineId)
            return fail();
        for (TOption option : line.optionen) {
            option.artikelId = *lineId;
            if (!insertOption(option))
                return fail();
        }
    }
    if (message && !rememberMessage(mandantId, mailbox, *message))
        return fail();
    if (!commit())
        return std::nullopt;
    return orderId;
}

// Known messages ------------------------------------------------------------

QList<KnownMessage> TInvoiceDatabase::knownMessages(int mandantId, const QString &mailbox)
{
    QList<KnownMessage> result;
    QSqlQuery q(connection());
    q.setForwardOnly(true);
    // Columns by position: a mailbox may hold many thousand messages.
    q.prepare(QStringLiteral("SELECT n.Nachricht_UIDL, n.Nachricht_Bestellmail, n.Nachricht_UUID, n.Nachricht_Absender, "
                             "n.Nachricht_Betreff, n.Nachricht_Groesse, n.Nachricht_Datum, "
                             "CASE WHEN n.Nachricht_Bestellmail = 1 AND EXISTS (SELECT 1 FROM Bestellung b "
                             "WHERE b.Bestellung_UUID = n.Nachricht_UUID) THEN 1 ELSE 0 END "
                             "FROM Nachricht n WHERE n.Nachricht_MandantID = ? AND n.Nachricht_Postfach = ?"));
    q.addBindValue(mandantId);
    q.addBindValue(mailbox);
    if (!q.exec())
        m_lastError = q.lastError().text();
    while (q.next()) {
        KnownMessage m;
        m.uidl = q.value(0).toString();
        m.orderMail = q.value(1).toInt() != 0;
        if (m.orderMail) {
            m.uuid = q.value(2).toString();
            m.sender = q.value(3).toString();
            m.subject = q.value(4).toString();
            m.size = q.value(5).toLongLong();
            m.date = timestampFrom(q.value(6));
            m.orderStored = q.value(7).toInt() != 0;
        }
        result << m;
    }
    return result;
}

bool TInvoiceDatabase::rememberMessage(int mandantId, const QString &mailbox, const KnownMessage &m)
{
    if (!exec(QStringLiteral("DELETE FROM Nachricht WHERE Nachricht_MandantID = ? AND Nachricht_Postfach = ? "
                             "AND Nachricht_UIDL = ?"),
              {mandantId, mailbox, m.uidl}))
        return false;
    return exec(QStringLiteral("INSERT INTO Nachricht (Nachricht_MandantID, Nachricht_Postfach, Nachricht_UIDL, "
                               "Nachricht_Bestellmail, Nachricht_UUID, Nachricht_Absender, Nachricht_Betreff, "
                               "Nachricht_Groesse, Nachricht_Datum) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {mandantId, mailbox, m.uidl, m.orderMail ? 1 : 0, m.uuid, m.sender, m.subject, m.size,
                 m.date.isValid() ? QVariant(timestampText(m.date)) : QVariant(QMetaType(QMetaType::QString))});
}

bool TInvoiceDatabase::rememberMessages(int mandantId, const QString &mailbox, const QList<KnownMessage> &messages)
{
    if (messages.isEmpty())
        return true;
    if (!begin())
        return false;
    for (const KnownMessage &m : messages) {
        if (!rememberMessage(mandantId, mailbox, m)) {
            const QString reason = m_lastError;
            rollback();
            m_lastError = reason;
            return false;
        }
    }
    return commit();
}

bool TInvoiceDatabase::forgetMessagesExcept(int mandantId, const QString &mailbox, const QList<KnownMessage> &known,
                                            const QStringList &keep)
{
    const QSet<QString> kept(keep.begin(), keep.end());
    QList<QString> gone;
    for (const KnownMessage &m : known)
        if (!kept.contains(m.uidl))
            gone << m.uidl;
    if (gone.isEmpty())
        return true;
    if (!begin())
        return false;
    for (const QString &uidl : gone) {
        if (!exec(QStringLiteral("DELETE FROM Nachricht WHERE Nachricht_MandantID = ? AND Nachricht_Postfach = ? "
                                 "AND Nachricht_UIDL = ?"),
                  {mandantId, mailbox, uidl})) {
            rollback();
            return false;
        }
    }
    return commit();
}

} // namespace vq::invoice
