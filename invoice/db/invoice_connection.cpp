// The connection: where the database lives, opening it and checking its
// schema, prepared statements, nested transactions and timestamps.
#include "invoice/db/invoice_connection.h"

#include "common/GlobalFunctions.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QUrl>
#include <algorithm>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace vq::invoice {

namespace {

QAtomicInt connectionCounter;

// Key of the PostgreSQL advisory lock held while a schema is created or upgraded.
constexpr qint64 kSchemaLockKey = 0x5651'4245'5354; // "VQBEST"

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
    if (url.isValid()
        && (scheme == QStringLiteral("postgresql") || scheme == QStringLiteral("postgres"))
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
        *error =
            QStringLiteral("Ungültige Datenbank-Adresse \"%1\" (erwartet: sqlite:///Pfad/datei.db "
                           "oder postgresql://Benutzer:Passwort@Server:Port/Datenbank).")
                .arg(text);
    return std::nullopt;
}

InvoiceConnection::InvoiceConnection()
    : m_connectionName(QStringLiteral("vq_invoice_%1").arg(connectionCounter.fetchAndAddRelaxed(1)))
{
}

InvoiceConnection::~InvoiceConnection()
{
    close();
}

void InvoiceConnection::close()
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
    m_failedDepth = 0;
}

QSqlDatabase InvoiceConnection::connection() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

bool InvoiceConnection::openConfigured(const QString &url, const QString &programFolder,
                                       QString *error)
{
    QString chosen = url;
    if (chosen.isEmpty())
        chosen = qEnvironmentVariable(kDatabaseEnvironment);
    if (chosen.isEmpty()) {
        // Data folder, one level created when missing.
        const QString file =
            QDir(vq::appDataFolder()).filePath(QString::fromUtf16(kDatabaseFileName));
        return openSQLite(
            file, QDir(programFolder).filePath(QString::fromUtf16(kDatabaseTemplateName)), error);
    }
    const auto location = parseDatabaseUrl(chosen, error);
    if (!location)
        return false;
    if (location->dialect == SqlDialect::SQLite)
        return openSQLite(location->file,
                          QDir(programFolder).filePath(QString::fromUtf16(kDatabaseTemplateName)),
                          error);
    return openPostgreSQL(*location, error);
}

bool InvoiceConnection::openSQLite(const QString &file, const QString &templatePath, QString *error)
{
    close();
    if (!QFileInfo::exists(file) && QFileInfo::exists(templatePath)
        && !copyPrivately(templatePath, file, error)) {
        close();
        return false;
    }
    if (!QFileInfo::exists(file)) {
        if (error)
            *error = QStringLiteral(
                         "Die Datenbank \"%1\" fehlt und die Vorlage \"%2\" wurde nicht gefunden.")
                         .arg(file, templatePath);
        return false;
    }
    m_dialect = SqlDialect::SQLite;
    m_location = DatabaseLocation{};
    m_location.file = file;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kLockTimeoutMs));
        if (!db.open() && error)
            *error = db.lastError().text();
    }
    if (!connection().isOpen()) {
        close();
        return false;
    }
    return afterOpen(error);
}

bool InvoiceConnection::copyPrivately(const QString &templatePath, const QString &file,
                                      QString *error)
{
    // The database holds the mailbox passwords and the customers' addresses:
    // readable by its owner only, whatever the umask (SQLite gives its -wal and
    // -shm files the same mode). The copy is made beside the target and linked
    // to its name only when complete, so a second program starting at the
    // same moment never opens half a file, and an existing file is never replaced.
    auto fail = [&](const QString &why) {
        if (error)
            *error =
                QStringLiteral(
                    "Die Datenbank \"%1\" kann nicht aus der Vorlage \"%2\" angelegt werden: %3")
                    .arg(file, templatePath, why);
        return false;
    };
    QFile source(templatePath);
    if (!source.open(QIODevice::ReadOnly))
        return fail(source.errorString());
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError)
        return fail(source.errorString());
    QTemporaryFile copy(file + QStringLiteral(".neu-XXXXXX"));
    if (!copy.open())
        return fail(copy.errorString());
    if (!copy.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || copy.write(bytes) != bytes.size() || !copy.flush() || ::fsync(copy.handle()) != 0)
        return fail(copy.errorString());
    if (::link(QFile::encodeName(copy.fileName()).constData(), QFile::encodeName(file).constData())
            != 0
        && errno != EEXIST)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    return true; // the temporary name goes with copy
}

bool InvoiceConnection::openLocation(const DatabaseLocation &location, QString *error)
{
    if (location.dialect == SqlDialect::PostgreSQL)
        return openPostgreSQL(location, error);
    // No template: the file must be the one the other connection has open.
    return openSQLite(location.file, QString(), error);
}

bool InvoiceConnection::openPostgreSQL(const DatabaseLocation &location, QString *error)
{
    close();
    m_dialect = SqlDialect::PostgreSQL;
    m_location = location;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connectionName);
        db.setHostName(location.host);
        db.setPort(location.port);
        db.setUserName(location.user);
        db.setPassword(location.password);
        db.setDatabaseName(location.name);
        db.setConnectOptions(QStringLiteral("connect_timeout=10"));
        // Without a password in the URL none is sent: libpq takes it from
        // its own sources, so it stays out of the process list.
        if (!db.open() && error) {
            *error = db.lastError().text();
            if (location.password.isEmpty())
                *error += QString::fromUtf16(kTextPasswordSources);
        }
    }
    if (!connection().isOpen()) {
        close();
        return false;
    }
    return afterOpen(error);
}

bool InvoiceConnection::afterOpen(QString *error)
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
        // Timestamps are clock readings; the session must not shift them. No
        // statement waits without end behind another user's transaction (the
        // order editor keeps one open while the user edits).
        if (!exec(QStringLiteral("SET TIME ZONE 'UTC'"))
            || !exec(QStringLiteral("SET lock_timeout = %1").arg(kLockTimeoutMs)))
            return fail();
        const auto present = schemaPresent();
        if (!present)
            return fail();
        // A new, empty server database receives the schema the SQLite template holds.
        if (!*present && !createSchema())
            return fail();
    }
    const auto version = schemaVersion();
    if (!version)
        return fail();
    if (*version > kSchemaVersion) {
        m_lastError =
            QStringLiteral("Die Datenbank stammt von einer neueren Programmversion (Schema %1).")
                .arg(*version);
        return fail();
    }
    if (*version < kSchemaVersion && !upgradeSchema())
        return fail();
    return true;
}

std::optional<bool> InvoiceConnection::schemaPresent()
{
    const auto found = row(QStringLiteral("SELECT 1 FROM information_schema.tables WHERE "
                                          "table_name = 'schemaversion' "
                                          "AND table_schema = current_schema()"),
                           {}, [](const QSqlQuery &) { return true; });
    if (!found && !m_lastError.isEmpty())
        return std::nullopt;
    return found.has_value();
}

std::optional<int> InvoiceConnection::schemaVersion()
{
    const auto version = row(QStringLiteral("SELECT Version FROM Schemaversion"), {},
                             [](const QSqlQuery &q) { return q.value(0); });
    if (!version) {
        m_lastError = QStringLiteral("Die Datei ist keine Rechnungsdatenbank: %1").arg(m_lastError);
        return std::nullopt;
    }
    bool ok = false;
    const int number = version->toInt(&ok);
    if (!ok || number < 1) {
        m_lastError = QStringLiteral("Die Datei ist keine Rechnungsdatenbank (Schema \"%1\").")
                          .arg(version->toString());
        return std::nullopt;
    }
    return number;
}

bool InvoiceConnection::lockSchema()
{
    // Two programs that open the same server database at once must not both
    // create or upgrade its schema; the second waits and then finds it done.
    // SQLite holds the write lock from BEGIN IMMEDIATE on.
    return m_dialect == SqlDialect::SQLite
           || exec(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kSchemaLockKey));
}

bool InvoiceConnection::createSchema()
{
    if (!begin(WriteLock::AtStart))
        return false;
    auto fail = [&]() {
        const QString reason = m_lastError;
        rollback();
        m_lastError = reason;
        return false;
    };
    if (!lockSchema())
        return fail();
    const auto present = schemaPresent();
    if (!present)
        return fail();
    if (!*present) {
        for (const QString &statement : schemaStatements(m_dialect))
            if (!exec(statement))
                return fail();
    }
    return commit();
}

bool InvoiceConnection::upgradeSchema()
{
    // One transaction: either the database has the new schema with every row
    // it held, or it stays as it was.
    auto fail = [&]() {
        const QString reason = m_lastError;
        rollback();
        m_lastError =
            QStringLiteral(
                "Die Datenbank konnte nicht für diese Programmversion umgestellt werden: %1")
                .arg(reason);
        return false;
    };
    if (!begin(WriteLock::AtStart))
        return fail();
    if (!lockSchema())
        return fail();
    // Another program may have upgraded it while this one waited for the lock.
    const auto version = schemaVersion();
    if (!version)
        return fail();
    for (int step = *version + 1; step <= kSchemaVersion; ++step) {
        if (step == 2 && !mendDuplicateOrders())
            return fail();
        for (const QString &statement : upgradeStatements(m_dialect, step))
            if (!exec(statement))
                return fail();
    }
    if (*version < kSchemaVersion
        && !exec(QStringLiteral("UPDATE Schemaversion SET Version = %1").arg(kSchemaVersion)))
        return fail();
    if (!commit()) {
        m_lastError =
            QStringLiteral(
                "Die Datenbank konnte nicht für diese Programmversion umgestellt werden: %1")
                .arg(m_lastError);
        return false;
    }
    return true;
}

bool InvoiceConnection::mendDuplicateOrders()
{
    // Before identifiers were unique, two imports at once could store one order
    // twice, each copy with its own invoice number. Both copies stay, since an
    // invoice may have gone out for either; the later ones lose the identifier
    // and carry a note instead, so the user finds and cancels them.
    struct Copy
    {
        int id;
        QString uuid, bemerkung;
        QVariant firstRechNr;
    };
    const auto copies =
        rows(QStringLiteral("SELECT b.Bestellung_ID, b.Bestellung_UUID, b.Bestellung_Bemerkung, "
                            "(SELECT f.Bestellung_RechNr FROM Bestellung f WHERE "
                            "f.Bestellung_UUID = b.Bestellung_UUID "
                            "ORDER BY f.Bestellung_ID LIMIT 1) "
                            "FROM Bestellung b WHERE b.Bestellung_UUID <> '' AND EXISTS (SELECT "
                            "1 FROM Bestellung e "
                            "WHERE e.Bestellung_UUID = b.Bestellung_UUID AND e.Bestellung_ID < "
                            "b.Bestellung_ID) "
                            "ORDER BY b.Bestellung_ID"),
             {}, [](const QSqlQuery &q) {
                 return Copy{q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(),
                             q.value(3)};
             });
    if (!copies)
        return false;
    for (const Copy &copy : *copies) {
        const QString note =
            copy.firstRechNr.isNull()
                ? QStringLiteral(
                      "Doppelt eingelesen: dieselbe Bestellung (Kennung %1) ist schon gespeichert.")
                      .arg(copy.uuid)
                : QStringLiteral(
                      "Doppelt eingelesen: dieselbe Bestellung (Kennung %1) ist schon als Rechnung "
                      "Nr. %2 gespeichert.")
                      .arg(copy.uuid, copy.firstRechNr.toString());
        const QString bemerkung =
            copy.bemerkung.isEmpty() ? note : copy.bemerkung + QStringLiteral("\r\n") + note;
        if (!exec(QStringLiteral(
                      "UPDATE Bestellung SET Bestellung_UUID = ?, Bestellung_Bemerkung = ? "
                      "WHERE Bestellung_ID = ?"),
                  {QStringLiteral(""), bemerkung, copy.id}))
            return false;
    }
    return true;
}

bool InvoiceConnection::setLockTimeout(int milliseconds)
{
    return exec(m_dialect == SqlDialect::SQLite
                    ? QStringLiteral("PRAGMA busy_timeout = %1").arg(milliseconds)
                    : QStringLiteral("SET lock_timeout = %1").arg(milliseconds));
}

bool InvoiceConnection::exec(const QString &sql, const QVariantList &values)
{
    return execCounting(sql, values).has_value();
}

std::optional<int> InvoiceConnection::execCounting(const QString &sql, const QVariantList &values)
{
    if (values.isEmpty()) {
        // Statements without values (SET, SAVEPOINT, LOCK) cannot be prepared everywhere.
        QSqlQuery query(connection());
        if (query.exec(sql))
            return query.numRowsAffected();
        noteError(query.lastError());
        return std::nullopt;
    }
    QSqlQuery *query = statement(sql, values);
    if (!query)
        return std::nullopt;
    const bool ok = query->exec();
    if (!ok)
        noteError(query->lastError());
    const int affected = ok ? query->numRowsAffected() : 0;
    query->finish();
    return ok ? std::optional<int>(affected) : std::nullopt;
}

bool InvoiceConnection::lockOrdersForNumbering()
{
    return m_dialect != SqlDialect::PostgreSQL
           || exec(QStringLiteral("LOCK TABLE Bestellung IN SHARE ROW EXCLUSIVE MODE"));
}

QSqlQuery *InvoiceConnection::statement(const QString &sql, const QVariantList &values)
{
    // The import sends the same few statements thousands of times; parsing
    // them once per connection is what makes it fast.
    auto it = m_statements.find(sql);
    if (it == m_statements.end()) {
        QSqlQuery query(connection());
        query.setForwardOnly(true);
        if (!query.prepare(sql)) {
            noteError(query.lastError());
            return nullptr;
        }
        it = m_statements.insert(sql, query);
    }
    for (int i = 0; i < values.size(); ++i)
        it->bindValue(i, storable(values[i]));
    return &*it;
}

bool InvoiceConnection::select(const QString &sql, const QVariantList &values,
                               const std::function<bool(const QSqlQuery &)> &each)
{
    std::optional<QSqlQuery> once;
    QSqlQuery *query = nullptr;
    if (values.isEmpty()) {
        // As in exec(): a statement without values is sent as it is.
        once.emplace(connection());
        once->setForwardOnly(true);
        query = &*once;
        if (!query->exec(sql)) {
            noteError(query->lastError());
            return false;
        }
    } else {
        query = statement(sql, values);
        if (!query)
            return false;
        if (!query->exec()) {
            noteError(query->lastError());
            query->finish();
            return false;
        }
    }
    bool ok = true;
    bool more = true;
    while (more && query->next())
        more = each(*query);
    // SQLite reads row by row; a row that cannot be read ends next() like the last one.
    if (more && query->lastError().isValid()) {
        noteError(query->lastError());
        ok = false;
    }
    query->finish();
    return ok;
}

void InvoiceConnection::noteError(const QSqlError &error)
{
    // On PostgreSQL a failed statement spoils the whole transaction until a
    // level around it is rolled back; until then nothing of it can be committed.
    if (m_dialect == SqlDialect::PostgreSQL && m_depth > 0 && m_failedDepth == 0)
        m_failedDepth = m_depth;
    m_lastErrorIsLock = isLockError(error);
    m_lastError = m_lastErrorIsLock ? QString::fromUtf16(kTextDatabaseLocked) : error.text();
    if (m_lastError.isEmpty())
        m_lastError = QStringLiteral("Unbekannter Datenbankfehler.");
}

bool InvoiceConnection::isLockError(const QSqlError &error) const
{
    const QString code = error.nativeErrorCode();
    if (m_dialect == SqlDialect::PostgreSQL)
        return code == QStringLiteral("55P03"); // lock_not_available: lock_timeout ran out
    // SQLITE_BUSY and its extended codes: the busy timeout ran out.
    bool ok = false;
    const int number = code.toInt(&ok);
    return ok && (number & 0xff) == 5;
}

QVariant InvoiceConnection::storable(const QVariant &value)
{
    // PostgreSQL cannot store a NUL character, and no value of the module
    // needs control characters other than tab and line breaks: both back ends
    // store the same text.
    if (value.typeId() != QMetaType::QString)
        return value;
    const QString text = value.toString();
    if (text.isNull())
        return value;
    const auto isControl = [](QChar c) {
        const char16_t u = c.unicode();
        return (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0x7f;
    };
    if (std::none_of(text.cbegin(), text.cend(), isControl))
        return value;
    QString cleaned;
    cleaned.reserve(text.size());
    for (const QChar c : text)
        if (!isControl(c))
            cleaned += c;
    return cleaned;
}

std::optional<int> InvoiceConnection::insertReturningKey(const QString &sql,
                                                         const QVariantList &values)
{
    // Both SQLite (3.35 and later) and PostgreSQL return the new key this way.
    QSqlQuery *query = statement(sql, values);
    if (!query)
        return std::nullopt;
    std::optional<int> key;
    if (!query->exec())
        noteError(query->lastError());
    else if (query->next())
        key = query->value(0).toInt();
    else if (query->lastError().isValid())
        noteError(query->lastError());
    else
        m_lastError =
            QStringLiteral("Die Datenbank hat keinen Schlüssel für die neue Zeile geliefert.");
    query->finish();
    return key;
}

// Transactions --------------------------------------------------------------

bool InvoiceConnection::begin(WriteLock lock)
{
    bool ok = false;
    if (m_depth > 0) {
        ok = exec(QStringLiteral("SAVEPOINT vq_level_%1").arg(m_depth));
    } else if (lock == WriteLock::AtStart && m_dialect == SqlDialect::SQLite) {
        ok = exec(QStringLiteral("BEGIN IMMEDIATE")); // waits for the lock within the busy timeout
    } else {
        ok = connection().transaction();
        if (!ok)
            noteError(connection().lastError());
    }
    if (!ok)
        return false;
    ++m_depth;
    return true;
}

bool InvoiceConnection::commit()
{
    if (m_depth == 0) {
        m_lastError = QStringLiteral("Keine offene Transaktion.");
        return false;
    }
    if (m_failedDepth > 0) {
        // PostgreSQL would answer COMMIT with a silent rollback and RELEASE with
        // an error: the level stays open for the caller to roll back.
        m_lastError = QStringLiteral(
            "Die Änderungen können nicht gespeichert werden, weil ein Datenbankbefehl "
            "fehlgeschlagen ist. Bitte verwerfen Sie sie.");
        m_lastErrorIsLock = false;
        return false;
    }
    if (m_depth == 1) {
        m_depth = 0;
        if (connection().commit())
            return true;
        // The transaction is gone either way; nothing of it was kept.
        noteError(connection().lastError());
        connection().rollback();
        return false;
    }
    // A level that cannot be released stays open: the caller rolls it back,
    // and the outer commit does not swallow it unseen.
    if (!exec(QStringLiteral("RELEASE SAVEPOINT vq_level_%1").arg(m_depth - 1)))
        return false;
    --m_depth;
    return true;
}

bool InvoiceConnection::rollback()
{
    if (m_depth == 0) {
        m_lastError = QStringLiteral("Keine offene Transaktion.");
        return false;
    }
    if (m_depth == 1) {
        m_depth = 0;
        m_failedDepth = 0;
        if (connection().rollback())
            return true;
        noteError(connection().lastError());
        return false;
    }
    // ROLLBACK TO keeps the savepoint; release it so the level is gone.
    if (!exec(QStringLiteral("ROLLBACK TO SAVEPOINT vq_level_%1").arg(m_depth - 1)))
        return false; // the level stays open; the caller rolls back the next one out
    --m_depth;
    if (m_failedDepth > m_depth)
        m_failedDepth = 0;
    return exec(QStringLiteral("RELEASE SAVEPOINT vq_level_%1").arg(m_depth));
}

bool InvoiceConnection::rollbackKeepingError()
{
    const QString reason = m_lastError;
    const bool lock = m_lastErrorIsLock;
    rollback();
    return fail(reason, lock);
}

bool InvoiceConnection::fail(const QString &reason, bool lock)
{
    m_lastError = reason;
    m_lastErrorIsLock = lock;
    return false;
}

// Timestamps ----------------------------------------------------------------

QString InvoiceConnection::timestampText(const QDateTime &time)
{
    // The clock reading as written; callers pass UTC date-times.
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QDateTime InvoiceConnection::timestampFrom(const QVariant &value)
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

} // namespace vq::invoice
