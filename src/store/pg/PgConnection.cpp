/*
 * Runs statements on one PostgreSQL session without blocking the program for longer than a
 * deadline. The exec methods hand a send function to run(), which opens the link if needed, sends,
 * flushes and awaits the answer in short slices; check() then turns the result into a Result or an
 * exception. A flag shared by these steps refuses a second statement while one is waiting. A lost
 * or timed out link is closed, and the next statement opens a new one, where startSession()
 * restores settings and channels. Notifications are gathered along the way and delivered later
 * from the event loop.
 */
#include "PgConnection.h"
#include "LibPq.h"

#include "store/DatasetError.h"
#include "store/LiveWait.h"
#include "store/LockWait.h"
#include "store/Schema.h"
#include "store/SqlMarks.h"

#include <QDate>
#include <QLocale>
#include <QMetaObject>
#include <QRegularExpression>
#include <QSocketNotifier>

namespace store::pg {

namespace {
// Defaults the connection string may override: no connection attempt or
// dead link waits without bound.
// Over TCP a dead peer is noticed by the kernel too: keepalives on an idle
// link, tcp_user_timeout (ms) on data sent and not acknowledged.
const char *const defaultKeywords[] = {"connect_timeout",     "keepalives_idle",
                                       "keepalives_interval", "keepalives_count",
                                       "tcp_user_timeout",    "application_name"};
// Paired with defaultKeywords by position, so an entry added to or removed from one array needs
// the same change in the other. connect_timeout is 5 seconds, tcp_user_timeout 10000 milliseconds.
const char *const defaultValues[] = {"5", "30", "10", "3", "10000", "ZendraII"};

// Set on every new session of a store that may only be read.
const char *const readOnlySetting = "SET default_transaction_read_only = on";
// Set on every new session: no statement waits for a lock or runs without bound.
const char *const sessionSettings =
    "SET lock_timeout = '5s'; SET statement_timeout = '30s'; "
    "SET idle_in_transaction_session_timeout = '60s'; SET DateStyle = 'ISO, DMY'; "
    "SET client_encoding = 'UTF8'";

// The failure in the program's words, the server's own text after it.
[[noreturn]] void throwFailure(const QByteArray &state, const QString &engineText)
{
    const auto with = [&](const QString &text) {
        return engineText.isEmpty() ? text
                                    : text + QStringLiteral(" (") + engineText + QLatin1Char(')');
    };
    // SQLSTATEs of another session being in the way: a lock not granted in time (lock_timeout), a
    // serialization failure and a deadlock. They become BusyError because trying again may
    // succeed.
    if (state == "55P03" || state == "40001" || state == "40P01")
        throw BusyError(with(QStringLiteral("Os dados estão em uso por outro terminal. Tente de "
                                            "novo em instantes")));
    QString text = QStringLiteral("Erro no banco de dados");
    // Query cancelled, which is also how the session's statement_timeout of 30 s shows itself.
    if (state == "57014")
        text = QStringLiteral("O servidor de dados demorou demais para responder. Tente de novo");
    else if (state == "42P01")
        text = QStringLiteral("Tabela não encontrada");
    else if (state == "42703")
        text = QStringLiteral("Campo não encontrado");
    else if (state == "42501")
        text = QStringLiteral("Acesso negado aos dados do servidor");
    else if (state == "25006")
        text = QStringLiteral("Os dados só podem ser lidos: não foi possível gravar");
    else if (state == "22001")
        text = QStringLiteral("Texto longo demais para o campo");
    throw DataError(with(text));
}

QString firstLine(const char *message)
{
    // A null message is read as empty text, which connectFailed() in turn takes to mean that no
    // answer came.
    const QString text = QString::fromUtf8(message ? message : "").trimmed();
    return text.section(QLatin1Char('\n'), 0, 0).trimmed();
}

// libpq's words about a connection string or an attempt to connect may quote
// pieces of the string (a password among them): shown without them.
QString withoutQuoted(const QString &text)
{
    // The closing quote is optional, so a piece left open is hidden up to the end of the text:
    // missing "=" after "abc becomes missing "…" after "…".
    static const QRegularExpression quoted(QStringLiteral("\"[^\"]*\"?"));
    QString out = text;
    out.replace(quoted, QStringLiteral("\"…\""));
    return out;
}

// An answer at start-up that means the server turned this user or its password down.
bool authenticationRefused(pg_conn *conn, const QString &reason)
{
    if (PQconnectionNeedsPassword(conn))
        return true;
    // A failed connection gives no result to read a SQLSTATE from, so the reason's wording is
    // searched, in English and Portuguese since the server may speak either.
    const QString r = reason.toLower();
    return r.contains(QLatin1String("password")) || r.contains(QLatin1String("senha")) ||
           r.contains(QLatin1String("authentication")) || r.contains(QLatin1String("autentica")) ||
           (r.contains(QLatin1String("role")) && r.contains(QLatin1String("does not exist")));
}

// A deadline as the operator reads it: "10", "1,5".
QString seconds(std::chrono::milliseconds deadline)
{
    // Three significant digits with the Brazilian decimal comma: 1500 ms gives 1,5 and 10000 ms
    // gives 10.
    return QLocale(QLocale::Portuguese, QLocale::Brazil)
        .toString(deadline.count() / 1000.0, 'g', 3);
}

// One wait for the server, from sending to the answer (or from the start of
// connecting to the link made). A long one is shown the way a post waiting
// for another counter's lock is (the program's LockWait: a busy pointer and
// a notice), and ended with it.
struct Waiting
{
    using Clock = std::chrono::steady_clock;
    // Must not be nested on one connection: the inner object's end would clear the flag while the
    // outer wait is still going on.
    Waiting(bool &flag, bool &shown, Clock::time_point &start) : m_flag(flag), m_shown(shown)
    {
        m_flag = true;
        m_shown = false;
        start = Clock::now();
    }
    ~Waiting()
    {
        // Ends the notice only if waitSocket() began it. Being in a destructor, this also happens
        // when the wait ends in an exception.
        if (m_shown)
            if (LockWait *wait = lockWait())
                wait->end();
        m_shown = false;
        m_flag = false;
    }
    bool &m_flag;
    bool &m_shown;
};

const char *const waitingMessage = "O servidor de dados ainda está respondendo a outro pedido";

QByteArray parameterText(const QVariant &value)
{
    // Gives the text form the server parses. Dates go as ISO, independent of the program's locale,
    // and booleans as 1 or 0.
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate).toUtf8();
    case QMetaType::Bool:
        return value.toBool() ? "1" : "0";
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Long:
        return QByteArray::number(value.toLongLong());
    default:
        return value.toString().toUtf8();
    }
}

// Holds the bound values' texts while libpq reads them.
struct Parameters
{
    explicit Parameters(const QVariantList &params)
    {
        texts.reserve(params.size());
        for (const QVariant &v : params)
            texts << (v.isNull() ? QByteArray() : parameterText(v));
        // Pointers are taken in a second pass, once the texts are all in place. Nullness is tested
        // on the value itself: an empty text has a non-null pointer and is sent as an empty
        // string, while a null pointer means SQL NULL.
        for (int i = 0; i < params.size(); ++i)
            pointers.push_back(params[i].isNull() ? nullptr : texts[i].constData());
    }
    int count() const { return int(pointers.size()); }
    const char *const *values() const { return pointers.data(); }

    QList<QByteArray> texts;
    std::vector<const char *> pointers;
};

void appendCopyValue(QByteArray &line, const QVariant &value)
{
    // COPY's mark for null. A text that really reads \N has its backslash doubled below, so the
    // two cannot be confused.
    if (value.isNull()) {
        line += "\\N";
        return;
    }
    // Tab and newline separate columns and rows in COPY's text format, so inside a value they are
    // written as escapes.
    for (const char c : parameterText(value)) {
        switch (c) {
        case '\\':
            line += "\\\\";
            break;
        case '\t':
            line += "\\t";
            break;
        case '\n':
            line += "\\n";
            break;
        case '\r':
            line += "\\r";
            break;
        default:
            line += c;
        }
    }
}

} // namespace

QString ident(const QString &name)
{
    // Doubling inner quotes keeps the name one identifier: a"b becomes "a""b".
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// first is the number given to the first mark, so that a fragment can follow marks already
// numbered in the same statement.
QString numbered(const QString &sql, int first)
{
    return numberMarks(sql, u"$", first);
}

// ---- Result ----------------------------------------------------------------

void Result::clear(pg_result *result)
{
    if (result) // an empty Result needs no libpq
        PQclear(result);
}

int Result::rows() const
{
    return m_result ? PQntuples(m_result.get()) : 0;
}

int Result::columns() const
{
    return m_result ? PQnfields(m_result.get()) : 0;
}

bool Result::isNull(int row, int column) const
{
    // Like text(), int64() and binaryInt(), this needs a real result; only the counting methods
    // accept an empty one.
    return PQgetisnull(m_result.get(), row, column) != 0;
}

QString Result::text(int row, int column) const
{
    // The length is asked for explicitly. A null column reads as empty text, so isNull() has to be
    // used where the difference matters.
    return QString::fromUtf8(PQgetvalue(m_result.get(), row, column),
                             PQgetlength(m_result.get(), row, column));
}

qint64 Result::int64(int row, int column) const
{
    // For results in text format only; those requested as binary go through binaryInt(). Text that
    // is not a number gives 0.
    return QByteArray(PQgetvalue(m_result.get(), row, column)).toLongLong();
}

qint64 Result::binaryInt(int row, int column) const
{
    const auto *p =
        reinterpret_cast<const unsigned char *>(PQgetvalue(m_result.get(), row, column));
    const int n = PQgetlength(m_result.get(), row, column);
    // Starting from -1 or 0 extends the sign, so integers of 2, 4 and 8 bytes all work. The bytes
    // FF FE start at -1, stay -1 after FF and end as -2; 00 2A gives 42. The shift is done
    // unsigned because the value may be negative.
    qint64 v = (n > 0 && (p[0] & 0x80)) ? -1 : 0; // sign of a big-endian integer
    for (int i = 0; i < n; ++i)
        v = qint64((quint64(v) << 8) | p[i]);
    return v;
}

int Result::affected() const
{
    return m_result ? QByteArray(PQcmdTuples(m_result.get())).toInt() : 0;
}

QVariant Result::value(int row, int column, FieldType type) const
{
    if (isNull(row, column))
        return QVariant();
    switch (type) {
    case FieldType::AutoInc:
    case FieldType::Integer:
        return QVariant::fromValue(int64(row, column));
    case FieldType::Date: {
        // Only the first ten characters count, so a timestamp such as 2024-03-05 14:30:00 gives
        // its date. This depends on the ISO DateStyle set for each session; what does not parse as
        // a date reads as null.
        const QDate d = QDate::fromString(text(row, column).left(10), Qt::ISODate);
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case FieldType::Text:
        break;
    }
    const QString t = text(row, column);
    // Empty text and NULL read the same, as a null value.
    return t.isEmpty() ? QVariant() : QVariant(t);
}

// ---- Connection ------------------------------------------------------------

Connection::Connection(const QString &conninfo) : m_conninfo(conninfo)
{
}

Connection::~Connection()
{
    // The thread uses this object, so it must have ended before members go away; destruction can
    // last as long as the attempt still running.
    if (m_attempt.joinable())
        m_attempt.join();
    if (pg_conn *made = m_made.exchange(nullptr))
        PQfinish(made); // made after the program stopped caring
    close();
}

QString Connection::checkConnInfo(const QString &conninfo)
{
    // Asked first, because without the library the PQ names below would throw instead of giving a
    // text to return.
    if (const QString missing = libpqProblem(); !missing.isEmpty())
        return missing;
    char *error = nullptr;
    PQconninfoOption *options = PQconninfoParse(conninfo.toUtf8().constData(), &error);
    if (!options) {
        // The reason is copied before the text it came from is freed.
        const QString reason = withoutQuoted(firstLine(error));
        PQfreemem(error);
        return QStringLiteral("A conexão com o servidor em [Banco] Servidor não pôde ser lida: %1")
            .arg(reason);
    }
    bool hasPassword = false;
    // The option list ends at a null keyword. An empty password entry counts as none.
    for (PQconninfoOption *o = options; o->keyword; ++o)
        if (qstrcmp(o->keyword, "password") == 0 && o->val && *o->val)
            hasPassword = true;
    PQconninfoFree(options);
    if (hasPassword)
        return QStringLiteral(
            "A conexão em [Banco] Servidor não pode conter a senha. Apague-a do ZendraII.ini e "
            "guarde-a no arquivo de senhas do PostgreSQL (~/.pgpass, ou o arquivo indicado em "
            "PGPASSFILE; no Windows, %APPDATA%\\postgresql\\pgpass.conf)");
    return QString();
}

std::function<void()> Connection::canceller() const
{
    if (!isOpen())
        return [] {};
    // The functions are taken now: the call may come from another thread.
    const auto send = PQcancel;
    // Shared by the copies of the returned function and freed with the last of them. A PGcancel
    // stands apart from the connection, so the function may be called after that is closed.
    const std::shared_ptr<PGcancel> cancel(PQgetCancel(m_conn), PQfreeCancel);
    return [cancel, send] {
        char why[256];
        if (cancel)
            send(cancel.get(), why, int(sizeof why));
    };
}

bool Connection::isOpen() const
{
    // Tells what libpq knows so far without asking the server: a link that has died still counts
    // as open until something is sent or read.
    return m_conn && PQstatus(m_conn) == CONNECTION_OK;
}

void Connection::close()
{
    // The notifier goes before the socket it watches is closed by PQfinish.
    m_notifier.reset();
    if (m_conn)
        PQfinish(m_conn);
    m_conn = nullptr;
    // Prepared statements live in the server's session. The name counter is not reset, so names
    // are not reused.
    m_prepared.clear();
}

void Connection::ensureOpen()
{
    if (!isOpen())
        connectNow();
}

void Connection::requireOpenNow() const
{
    // The waiting flag is tested first: while connecting, the link is not open yet but is in use.
    if (m_waiting)
        throw BusyError(QString::fromUtf8(waitingMessage));
    if (!isOpen())
        throw BusyError(QStringLiteral("O servidor de dados não está conectado; a conexão será "
                                       "refeita na próxima ação"));
}

void Connection::setReadOnly()
{
    // Remembered for startSession(), which repeats the setting on each later session.
    m_readOnly = true;
    if (isOpen())
        execScript(QString::fromLatin1(readOnlySetting));
}

void Connection::connectNow()
{
    if (m_waiting) // asked from what runs while this connection waits
        throw BusyError(QString::fromUtf8(waitingMessage));
    // Also forgets the old session's prepared statements, which the new one will not have.
    close();
    const QString problem = checkConnInfo(m_conninfo);
    if (!problem.isEmpty())
        throw DataError(problem);
    const QByteArray info = m_conninfo.toUtf8();
    std::vector<const char *> keywords(std::begin(defaultKeywords), std::end(defaultKeywords));
    std::vector<const char *> values(std::begin(defaultValues), std::end(defaultValues));
    // The connection string comes last, so what it says wins over the defaults.
    keywords.push_back("dbname");
    // info must outlive the call that reads this pointer. The string travels as dbname, and the
    // final argument 1 of PQconnectStartParams has libpq expand it into its separate settings.
    values.push_back(info.constData());
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    {
        // Connected step by step, so that a server that accepts and then says
        // nothing keeps no window waiting beyond the deadline.
        const Waiting waiting(m_waiting, m_waitShown, m_waitStart);
        m_conn = PQconnectStartParams(keywords.data(), values.data(), 1);
        if (!m_conn || PQstatus(m_conn) == CONNECTION_BAD)
            connectFailed(firstLine(m_conn ? PQerrorMessage(m_conn) : "out of memory"));
        // One deadline for all the steps together; a server that keeps answering slowly does not
        // extend it.
        const Clock::time_point deadline = Clock::now() + m_deadline;
        // libpq asks that a new attempt be treated as if the last poll had wanted to write.
        PostgresPollingStatusType status = PGRES_POLLING_WRITING;
        while (status != PGRES_POLLING_OK) {
            if (status == PGRES_POLLING_FAILED)
                connectFailed(firstLine(PQerrorMessage(m_conn)));
            // An empty reason tells connectFailed() that time ran out.
            if (!waitSocket(status == PGRES_POLLING_WRITING, deadline))
                connectFailed(QString());
            status = PQconnectPoll(m_conn);
        }
        // From here on a send may leave bytes queued, which flush() pushes out under the deadline.
        PQsetnonblocking(m_conn, 1);
    }
    // Must come after the block above has ended its Waiting: the statements here go through run(),
    // which refuses to start while the flag is set.
    startSession();
}

void Connection::startSession()
{
    // The server's notices (warnings at a shutdown and the like) are not the
    // operator's business, and nothing is logged.
    PQsetNoticeProcessor(
        m_conn, [](void *, const char *) {}, nullptr);
    execScript(QString::fromLatin1(sessionSettings));
    if (m_readOnly)
        execScript(QString::fromLatin1(readOnlySetting));
    ++m_sessions;
    // A marker with pid 0. changedSince() gives up when it meets one, since changes made while the
    // link was down were not announced.
    m_news.push_back({0, QString()});
    // LISTEN belongs to a session, so the remembered channels are asked for again.
    for (const QString &channel : std::as_const(m_channels))
        execScript(QStringLiteral("LISTEN ") + ident(channel));
    if (!m_channels.isEmpty()) {
        // Watches the new socket, so notifications also arrive while no statement is running.
        m_notifier = std::make_unique<QSocketNotifier>(PQsocket(m_conn), QSocketNotifier::Read);
        connect(m_notifier.get(), &QSocketNotifier::activated, this,
                &Connection::readNotifications);
    }
}

void Connection::reconnectInBackground()
{
    // Does nothing when a link exists, when a statement is using it, when another attempt is
    // running, or when the connection string cannot be used.
    if (isOpen() || m_waiting || m_attempting || !checkConnInfo(m_conninfo).isEmpty())
        return;
    const Clock::time_point now = Clock::now();
    // At least 3 seconds between the starts of two attempts, however often this is called.
    if (now - m_lastAttempt < std::chrono::seconds(3))
        return;
    m_lastAttempt = now;
    m_attempting = true;
    const QByteArray info = m_conninfo.toUtf8();
    // The thread gets its own copy of the string and leaves m_conn alone: the new link is handed
    // over through m_made and becomes the current one only in adopt().
    m_attempt = std::thread([this, info] {
        std::vector<const char *> keywords(std::begin(defaultKeywords), std::end(defaultKeywords));
        std::vector<const char *> values(std::begin(defaultValues), std::end(defaultValues));
        keywords.push_back("dbname");
        values.push_back(info.constData());
        keywords.push_back(nullptr);
        values.push_back(nullptr);
        m_made = PQconnectdbParams(keywords.data(), values.data(), 1);
        // Taken up on this object's thread, between events.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The thread posts this call as its last act, so the join is short. It is needed
                // because assigning to a std::thread that is still joinable ends the program.
                if (m_attempt.joinable())
                    m_attempt.join();
                m_attempting = false;
                if (pg_conn *conn = m_made.exchange(nullptr))
                    adopt(conn);
            },
            Qt::QueuedConnection);
    });
}

// Takes ownership of conn: it becomes the current link or is finished here.
void Connection::adopt(pg_conn *conn)
{
    if (PQstatus(conn) != CONNECTION_OK || isOpen() || m_waiting) {
        PQfinish(conn); // refused, or a link was made meanwhile by an operation
        return;
    }
    close();
    m_conn = conn;
    PQsetnonblocking(m_conn, 1);
    // Nobody asked for this link, so a failure while setting it up is not reported; the link is
    // dropped and a later attempt may succeed.
    try {
        startSession();
    } catch (const DataError &) {
        close();
        return;
    }
    emit madeAgain();
}

void Connection::connectFailed(const QString &reason)
{
    // Decided before close(), because it reads the connection. The function does not return: it
    // throws one of three messages, for a refusal, a silence or another failure.
    const bool refused = m_conn && !reason.isEmpty() && authenticationRefused(m_conn, reason);
    close();
    const QString shown = withoutQuoted(reason);
    if (refused)
        throw LinkError(LinkError::Kind::Unreachable,
                        QStringLiteral("O servidor de dados recusou o usuário ou a senha (%1). "
                                       "Confira o usuário em [Banco] Servidor e a senha no "
                                       "arquivo de senhas do PostgreSQL")
                            .arg(shown));
    if (reason.isEmpty())
        throw LinkError(LinkError::Kind::Unreachable,
                        QStringLiteral("O servidor de dados não respondeu em %1 s. Verifique se o "
                                       "servidor está ligado e tente de novo")
                            .arg(seconds(m_deadline)));
    throw LinkError(LinkError::Kind::Unreachable,
                    QStringLiteral("Não foi possível conectar ao servidor de dados (%1). "
                                   "Verifique se o servidor está ligado e tente de novo")
                        .arg(shown));
}

bool Connection::waitSocket(bool forWrite, Clock::time_point deadline)
{
    LiveWait live;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        // Waits in slices so that windows are kept alive between them. The last slice is cut to
        // the time left, so the deadline is not overrun by a whole slice.
        if (LiveWait::waitSocket(PQsocket(m_conn), forWrite, std::min(left, LiveWait::slice)))
            return true;
        live.keepWindowsLive();
        // The notice appears once per wait and only after 300 ms, so quick statements do not
        // flicker. m_waitShown tells Waiting to take it down again.
        if (!m_waitShown && m_waiting &&
            Clock::now() - m_waitStart > std::chrono::milliseconds(300))
            if (LockWait *wait = lockWait()) {
                m_waitShown = true;
                wait->begin();
            }
    }
}

void Connection::timedOut()
{
    // A cancel would need the server's answer too: the link is dropped instead.
    close();
    throw LinkError(LinkError::Kind::TimedOut,
                    QStringLiteral("O servidor de dados não respondeu em %1 s e a conexão foi "
                                   "desfeita; a operação não foi concluída. A conexão será refeita "
                                   "na próxima ação")
                        .arg(seconds(m_deadline)));
}

void Connection::lost()
{
    // The link is dropped before throwing, so the next statement finds it closed and reconnects.
    close();
    throw LinkError(LinkError::Kind::Lost,
                    QStringLiteral("A conexão com o servidor de dados foi perdida e a operação não "
                                   "foi concluída. A conexão será refeita na próxima ação"));
}

// Takes ownership of the result: it passes into the returned Result or is cleared before an
// exception leaves. A null result counts as a failure and is explained by the connection's own
// message.
Result Connection::check(pg_result *result, const QString &sql)
{
    ++m_statements; // every statement's result passes here
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_COPY_IN) {
        // Notifications may have come in with the answer, so they are taken out of libpq here.
        if (!m_channels.isEmpty())
            collectNotifications();
        return Result(result);
    }
    // The text and the SQLSTATE are copied now, as both belong to the result cleared below.
    const QString engineText =
        firstLine(result ? PQresultErrorMessage(result) : PQerrorMessage(m_conn));
    const QByteArray state = result ? QByteArray(PQresultErrorField(result, PG_DIAG_SQLSTATE)) : "";
    PQclear(result);
    // A dead link takes precedence over the statement's error, so callers get a LinkError they can
    // act on.
    if (PQstatus(m_conn) != CONNECTION_OK)
        lost();
    Q_UNUSED(sql);
    throwFailure(state, engineText);
}

void Connection::flush(Clock::time_point deadline)
{
    for (;;) {
        // 0 means all is sent, 1 that some is still queued, and a negative number that the link
        // failed.
        const int pending = PQflush(m_conn);
        if (pending == 0)
            return;
        if (pending < 0)
            lost();
        if (!waitSocket(true, deadline))
            timedOut();
        // Input is read while sending too: a server blocked on sending to this client might
        // otherwise stop reading, and both would wait.
        if (PQconsumeInput(m_conn) != 1)
            lost();
    }
}

Result Connection::await(const QString &sql, Clock::time_point deadline)
{
    pg_result *kept = nullptr; // the first failure, else the last result
    auto keep = [&](pg_result *result) {
        // A script yields one result per statement. BEGIN; SELECT leaves the SELECT's rows, but
        // once one has failed that failure is kept and later results are cleared.
        if (kept && PQresultStatus(kept) == PGRES_FATAL_ERROR) {
            PQclear(result);
            return;
        }
        PQclear(kept);
        kept = result;
    };
    for (;;) {
        // PQgetResult would block while the answer is incomplete, so it is called only once
        // PQisBusy says it will not.
        while (PQisBusy(m_conn)) {
            if (!waitSocket(false, deadline)) {
                PQclear(kept);
                timedOut();
            }
            if (PQconsumeInput(m_conn) != 1) {
                PQclear(kept);
                lost();
            }
        }
        pg_result *result = PQgetResult(m_conn);
        // Null marks the end of the answer. libpq accepts no new command before it has been
        // reached.
        if (!result)
            break;
        const ExecStatusType status = PQresultStatus(result);
        keep(result);
        // In COPY mode PQgetResult would keep returning the same status, so the loop ends here and
        // copyIn() continues with the data.
        if (status == PGRES_COPY_IN || status == PGRES_COPY_OUT)
            break;
    }
    return check(kept, sql);
}

// send must use m_conn only when it is called, because ensureOpen() may replace the connection
// first.
Result Connection::run(const std::function<int()> &send, const QString &sql)
{
    if (m_waiting)
        throw BusyError(QString::fromUtf8(waitingMessage));
    ensureOpen();
    // Raised after ensureOpen(), since connectNow() refuses to run while the flag is set and has a
    // Waiting of its own.
    const Waiting waiting(m_waiting, m_waitShown, m_waitStart);
    const Clock::time_point deadline = Clock::now() + m_deadline;
    if (send() != 1) {
        if (PQstatus(m_conn) != CONNECTION_OK)
            lost();
        // A statement that could not be sent does not reach check(), so it is counted here.
        ++m_statements;
        throwFailure("", firstLine(PQerrorMessage(m_conn)));
    }
    flush(deadline);
    return await(sql, deadline);
}

Result Connection::exec(const QString &sql, const QVariantList &params)
{
    // p and text stay alive until run() returns, as the send function points into both.
    const Parameters p(params);
    const QByteArray text = sql.toUtf8();
    return run(
        [&] {
            return PQsendQueryParams(m_conn, text.constData(), p.count(), nullptr, p.values(),
                                     nullptr, nullptr, 0);
        },
        sql);
}

Result Connection::execScript(const QString &sql)
{
    const QByteArray text = sql.toUtf8();
    // The simple protocol: several statements separated by semicolons are allowed, but no
    // parameters.
    return run([&] { return PQsendQuery(m_conn, text.constData()); }, sql);
}

Result Connection::execPrepared(const QString &sql, const QVariantList &params, bool binary)
{
    // Noted before the attempt, because lost() closes the link and the transaction state goes with
    // it. A read inside a transaction is not repeated: on a new session it would run outside that
    // transaction.
    const bool alone = !inTransaction();
    try {
        return prepareAndRun(sql, params, binary);
    } catch (const LinkError &e) {
        // A read on its own on a link found dead (a server restarted since
        // the last statement): asked once more on a new connection.
        if (e.kind() != LinkError::Kind::Lost || !alone || !sql.startsWith(QLatin1String("SELECT")))
            throw;
    }
    return prepareAndRun(sql, params, binary);
}

Result Connection::prepareAndRun(const QString &sql, const QVariantList &params, bool binary)
{
    // Comes before the lookup: a reconnect empties m_prepared, and a name found earlier would be
    // unknown to the new session.
    ensureOpen();
    auto found = m_prepared.constFind(sql);
    if (found == m_prepared.constEnd()) {
        const QByteArray name = "zendra_" + QByteArray::number(++m_nextStatement);
        const QByteArray text = sql.toUtf8();
        run([&] { return PQsendPrepare(m_conn, name.constData(), text.constData(), 0, nullptr); },
            sql);
        // Recorded only after the server accepted it, so a statement that failed to prepare is
        // tried afresh next time.
        found = m_prepared.insert(sql, name);
    }
    const Parameters p(params);
    // A copy, because the entry found points to goes away if the connection is closed while
    // running.
    const QByteArray name = *found;
    return run(
        [&] {
            return PQsendQueryPrepared(m_conn, name.constData(), p.count(), p.values(), nullptr,
                                       nullptr, binary ? 1 : 0);
        },
        sql);
}

std::vector<qint64> Connection::keys(const QString &sql, const QVariantList &params)
{
    // Binary results: a million keys arrive without being printed and parsed.
    const Result r = execPrepared(sql, params, true);
    std::vector<qint64> keys(std::size_t(r.rows()));
    for (int i = 0; i < r.rows(); ++i)
        keys[std::size_t(i)] = r.binaryInt(i, 0);
    return keys;
}

void Connection::scan(const QString &sql, const QVariantList &params, int block,
                      const std::function<bool(const Result &, int)> &visit)
{
    ensureOpen();
    // A cursor lives inside a transaction, so one is opened only when none is under way.
    const bool own = PQtransactionStatus(m_conn) == PQTRANS_IDLE;
    auto body = [&] {
        // The cursor's name is fixed, so visit must not start another scan on this connection.
        exec(QStringLiteral("DECLARE zendra_scan NO SCROLL CURSOR FOR ") + sql, params);
        const QString fetch = QStringLiteral("FETCH %1 FROM zendra_scan").arg(block);
        for (;;) {
            const Result r = exec(fetch);
            for (int i = 0; i < r.rows(); ++i)
                if (!visit(r, i))
                    return;
            // A short block is the end. When the rows are an exact multiple, such as 4000 with
            // blocks of 2000, a third, empty fetch finds it out.
            if (r.rows() < block)
                return;
        }
    };
    if (own) {
        transaction(body); // a read: committing only ends the cursor
    } else {
        body();
        // The surrounding transaction goes on, and a cursor left open would make its next scan
        // fail on the name.
        exec(QStringLiteral("CLOSE zendra_scan"));
    }
}

void Connection::copyIn(const QString &table, const QStringList &columns,
                        const std::function<bool(QVariantList &)> &next)
{
    QStringList quoted;
    for (const QString &c : columns)
        quoted << ident(c);
    const QString sql = QStringLiteral("COPY %1 (%2) FROM STDIN")
                            .arg(ident(table), quoted.join(QStringLiteral(", ")));
    // Leaves the session in COPY mode, a status check() accepts; the steps below then talk to
    // libpq directly instead of through run().
    exec(sql);
    // Held for the whole copy, so a statement that next() tries on this connection gets BusyError
    // and does not break into the data.
    const Waiting waiting(m_waiting, m_waitShown, m_waitStart);
    QByteArray buffer;
    QVariantList row;
    QString failure;
    auto flushBuffer = [&] {
        while (!buffer.isEmpty()) {
            // 1 means the data was queued and the buffer can be emptied; 0 means there is no room
            // yet, and the same data is offered again once the socket can take more.
            const int sent = PQputCopyData(m_conn, buffer.constData(), int(buffer.size()));
            if (sent < 0)
                lost();
            if (sent == 1)
                buffer.clear();
            else if (!waitSocket(true, Clock::now() + m_deadline))
                timedOut();
        }
        flush(Clock::now() + m_deadline);
    };
    try {
        while (next(row)) {
            for (int i = 0; i < row.size(); ++i) {
                if (i)
                    buffer += '\t';
                appendCopyValue(buffer, row[i]);
            }
            buffer += '\n';
            // Sent in pieces of a little over 65536 bytes, so a large table does not build up in
            // memory.
            if (buffer.size() > 1 << 16)
                flushBuffer();
            row.clear();
        }
        flushBuffer();
    } catch (const LinkError &) {
        throw;
    } catch (const DataError &e) {
        // A DataError from next() does not leave at once: the server is still in COPY mode, which
        // has to be ended first.
        failure = e.message();
    }
    if (!isOpen())
        lost();
    // A message here makes the server fail the COPY, so the rows already sent are not kept; null
    // ends it normally.
    while (PQputCopyEnd(m_conn, failure.isEmpty() ? nullptr : failure.toUtf8().constData()) == 0)
        if (!waitSocket(true, Clock::now() + m_deadline))
            timedOut();
    // The server checks the rows while they arrive; the last of them may take a while.
    const Clock::time_point deadline =
        Clock::now() + std::max(m_deadline, std::chrono::milliseconds(60000));
    flush(deadline);
    const Result done = await(sql, deadline);
    if (!failure.isEmpty())
        throw DataError(failure);
}

void Connection::transaction(const std::function<void()> &body, Kind kind)
{
    // Nesting is flat: an inner call neither commits nor rolls back, and its exceptions travel on
    // to the outermost one, which does.
    if (inTransaction()) {
        body(); // part of the transaction already open
        return;
    }
    QString id;
    int pid = 0;
    // Asking for the transaction's id makes the server assign one, by which outcome() can find out
    // later whether the COMMIT took effect. Reads need none.
    const QString begin = kind == Kind::Write
                              ? QStringLiteral("BEGIN; SELECT pg_current_xact_id()::text")
                              : QStringLiteral("BEGIN");
    auto start = [&] {
        // The result is that of the script's last statement, so row 0 holds the id.
        const Result r = execScript(begin);
        if (kind == Kind::Write) {
            id = r.text(0, 0);
            pid = backendPid();
        }
    };
    // A write's link failing before its COMMIT: said in the words of a write.
    auto writeFailed = [&](const LinkError &e) {
        // Must be called from inside a catch block: when neither case fits, the bare throw below
        // passes on the exception being handled.
        if (kind == Kind::Write && e.kind() == LinkError::Kind::Lost)
            throw LinkError(e.kind(), QString::fromUtf8(msg::writeNotDone));
        if (kind == Kind::Write && e.kind() == LinkError::Kind::TimedOut)
            throw LinkError(e.kind(),
                            QString::fromUtf8(msg::writeTimedOut).arg(seconds(m_deadline)));
        throw;
    };
    try {
        try {
            start();
        } catch (const LinkError &e) {
            // Found dead before anything of this transaction reached the server.
            if (e.kind() != LinkError::Kind::Lost)
                throw;
            // One more try on a new link. It is harmless here because body has not run, so nothing
            // can be done twice.
            start();
        }
    } catch (const LinkError &e) {
        writeFailed(e);
    }
    try {
        body();
    } catch (const LinkError &e) {
        // No ROLLBACK for a failed link: lost() and timedOut() have closed it, and the server
        // undoes an unfinished transaction when its session ends.
        writeFailed(e);
    } catch (...) {
        if (isOpen() && !m_waiting) {
            ++m_statements;
            try {
                execScript(QStringLiteral("ROLLBACK"));
            } catch (const DataError &) {
                // the link went meanwhile: the server rolls back by itself
            }
        }
        throw;
    }
    if (kind == Kind::Write)
        commitWrite(id, pid);
    else
        exec(QStringLiteral("COMMIT"));
}

void Connection::commitWrite(const QString &transactionId, int pid)
{
    try {
        // Only a LinkError is caught. A COMMIT the server refuses, over a deferred constraint for
        // example, goes straight to the caller.
        exec(QStringLiteral("COMMIT"));
        return;
    } catch (const LinkError &) {
        // The answer is lost: the server may have committed before the link went.
    }
    // The old session's pid is kept beside the id so that outcome() can end that session if it
    // lingers.
    m_doubt = {transactionId, pid};
    // Asks on a new connection, which exec() opens.
    switch (outcome(transactionId)) {
    case Outcome::Committed:
        tell(QString::fromUtf8(msg::writeDoneLinkLost));
        return;
    case Outcome::Aborted:
        // Known not to be stored, so it is thrown as Lost and not InDoubt, and PgBackend::write()
        // remembers no doubt.
        throw LinkError(LinkError::Kind::Lost, QString::fromUtf8(msg::writeNotDone));
    case Outcome::Unknown:
        break;
    }
    throw LinkError(LinkError::Kind::InDoubt, QString::fromUtf8(msg::writeInDoubt));
}

Connection::Outcome Connection::outcome(const QString &transactionId)
{
    try {
        for (int attempt = 0;; ++attempt) {
            const Result r =
                exec(QStringLiteral("SELECT pg_xact_status($1::xid8)"), {transactionId});
            const QString status = r.isNull(0, 0) ? QString() : r.text(0, 0);
            if (status == QLatin1String("committed") || status == QLatin1String("aborted")) {
                if (m_doubt.id == transactionId)
                    m_doubt = {};
                return status == QLatin1String("committed") ? Outcome::Committed : Outcome::Aborted;
            }
            if (status.isEmpty()) // too old to be known: nothing of it is pending any more
                return Outcome::Unknown;
            // Asks at most four times and, between them, ends the old session at most three times.
            if (attempt >= 3)
                return Outcome::Unknown;
            // Still in progress: the old session has not seen its link go.
            // Ended now, its transaction is rolled back unless it committed.
            if (m_doubt.id == transactionId && m_doubt.pid > 0)
                exec(QStringLiteral("SELECT pg_terminate_backend(pid, 2000) FROM "
                                    "pg_stat_activity WHERE pid = $1 AND usename = current_user"),
                     {m_doubt.pid});
        }
    } catch (const DataError &) {
        return Outcome::Unknown; // the server cannot be asked now
    }
}

void Connection::listen(const QString &channel)
{
    if (m_channels.contains(channel))
        return;
    // Remembered even while the link is down: startSession() then does the listening when it is
    // made.
    m_channels << channel;
    if (isOpen()) {
        exec(QStringLiteral("LISTEN ") + ident(channel));
        if (!m_notifier) {
            m_notifier = std::make_unique<QSocketNotifier>(PQsocket(m_conn), QSocketNotifier::Read);
            connect(m_notifier.get(), &QSocketNotifier::activated, this,
                    &Connection::readNotifications);
        }
    }
}

std::uint64_t Connection::changeCount(const QStringList &payloads)
{
    // Reads what has already arrived, without waiting and without a statement.
    if (m_conn && !m_waiting && !m_channels.isEmpty() && PQconsumeInput(m_conn) == 1)
        collectNotifications();
    // Changes made while the link was down were never announced: a new
    // session counts as a change of everything.
    std::uint64_t sum = m_sessions;
    // Both parts only grow, so a differing total means something changed: 2 sessions with 5 and 1
    // changes give 8. The total does not tell which part moved.
    for (const QString &p : payloads)
        sum += m_changes.value(p);
    return sum;
}

std::uint64_t Connection::ownChangeCount()
{
    if (m_conn && !m_waiting && !m_channels.isEmpty() && PQconsumeInput(m_conn) == 1)
        collectNotifications();
    return m_ownChanges;
}

QString Connection::keyNote(const QString &table, Key key)
{
    // The first colon separates table from key, and its presence is what marks a key note, so a
    // table name must not contain one.
    return table + QLatin1Char(':') + QString::number(key);
}

std::optional<std::vector<Key>> Connection::changedSince(std::uint64_t &mark,
                                                         const QStringList &tables)
{
    if (m_conn && !m_waiting && !m_channels.isEmpty() && PQconsumeInput(m_conn) == 1)
        collectNotifications();
    // A mark is a position in the whole stream of notes and m_newsBase that of the oldest one
    // kept. With a base of 100, mark 103 starts at index 3, while mark 97 points at notes already
    // dropped, so the changes cannot be told.
    if (mark < m_newsBase)
        return std::nullopt;
    std::vector<Key> keys;
    // Clientes, Clientes:7, Clientes:9 from one session give the keys 7 and 9. A key changed twice
    // is listed twice.
    for (std::size_t i = std::size_t(mark - m_newsBase); i < m_news.size(); ++i) {
        const News &n = m_news[i];
        // A new session started here, so changes may have been missed.
        if (n.pid == 0)
            return std::nullopt;
        const qsizetype colon = n.payload.indexOf(QLatin1Char(':'));
        const QString table = colon < 0 ? n.payload : n.payload.left(colon);
        if (!tables.contains(table))
            continue;
        if (colon >= 0) {
            bool ok = false;
            const Key key = n.payload.mid(colon + 1).toLongLong(&ok);
            if (!ok)
                return std::nullopt;
            keys.push_back(key);
            continue;
        }
        // The table's own notification: the same session's key note comes
        // right after it (one transaction's notes arrive together, in order),
        // or the change is not known by its keys. Repeats of the note in one
        // transaction are merged by the server, so each write of one of
        // these sends its key note at once.
        const QString note = table + QLatin1Char(':');
        if (i + 1 >= m_news.size() || m_news[i + 1].pid != n.pid ||
            !m_news[i + 1].payload.startsWith(note))
            return std::nullopt;
    }
    // Moved only on success. After an empty answer the caller's mark is unchanged, and asking
    // again from it meets the same obstacle.
    mark = newsMark();
    return keys;
}

void Connection::catchUp()
{
    // A round trip made for its side effect: notifications waiting at the server come along with
    // the answer and check() collects them. Inside a transaction the server would hold them back,
    // so none is made then.
    if (isOpen() && !inTransaction() && !m_waiting)
        execPrepared(QStringLiteral("SELECT 1"));
}

bool Connection::inTransaction() const
{
    // Anything but idle counts, including a failed transaction that still awaits its ROLLBACK.
    return m_conn && PQtransactionStatus(m_conn) != PQTRANS_IDLE;
}

int Connection::backendPid() const
{
    return m_conn ? PQbackendPID(m_conn) : 0;
}

void Connection::readNotifications()
{
    if (!m_conn || m_waiting)
        return; // the statement waited for reads what arrived
    if (PQconsumeInput(m_conn) != 1) {
        // A dead link: the next statement reconnects and reports it.
        m_notifier.reset();
        return;
    }
    collectNotifications();
}

void Connection::collectNotifications()
{
    // The server also sends a session its own notifications. Those are only counted, as this
    // program already knows what it wrote.
    const int own = PQbackendPID(m_conn);
    while (PGnotify *n = PQnotifies(m_conn)) {
        if (n->be_pid != own) {
            const QString payload = QString::fromUtf8(n->extra);
            // Kept for changedSince: a bounded stretch of the latest.
            constexpr std::size_t kept = 4096;
            m_news.push_back({n->be_pid, payload});
            // Dropping the oldest note raises the base by one, so the marks callers hold keep
            // their meaning. With 4097 notes the first goes and the base becomes 1.
            if (m_news.size() > kept) {
                m_news.pop_front();
                ++m_newsBase;
            }
            // A key note only details the table's own notification.
            if (!payload.contains(QLatin1Char(':'))) {
                ++m_changes[payload];
                m_pending.append({QString::fromUtf8(n->relname), payload});
            }
        } else {
            ++m_ownChanges;
        }
        PQfreemem(n);
    }
    // Delivered from the event loop, never from inside a statement of a data set.
    if (!m_pending.isEmpty() && !m_deliveryQueued) {
        // One queued call serves all the notes gathered until it runs.
        m_deliveryQueued = true;
        QMetaObject::invokeMethod(this, &Connection::deliverNotifications, Qt::QueuedConnection);
    }
}

void Connection::deliverNotifications()
{
    // The flag is cleared and the list taken before the signals go out: a slot that runs
    // statements may gather more notes, which then queue a delivery of their own.
    m_deliveryQueued = false;
    const auto pending = std::exchange(m_pending, {});
    for (const auto &[channel, payload] : pending)
        emit notified(channel, payload);
}

} // namespace store::pg
