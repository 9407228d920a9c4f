#pragma once

#include "store/Backend.h"
#include "store/Field.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

struct pg_conn;
struct pg_result;
class QSocketNotifier;

namespace store::pg {

// The rows of one statement, values read by the program's field types.
class Result
{
public:
    explicit Result(pg_result *result = nullptr) : m_result(result, &clear) {}
    int rows() const;
    int columns() const;
    bool isNull(int row, int column) const;
    QString text(int row, int column) const;
    qint64 int64(int row, int column) const;
    qint64 binaryInt(int row, int column) const; // int2/int4/int8 in binary format
    QVariant value(int row, int column, FieldType type) const;
    int affected() const; // rows changed by INSERT/UPDATE/DELETE

private:
    static void clear(pg_result *result);
    std::shared_ptr<pg_result> m_result;
};

// One connection to a PostgreSQL server. It connects on first use and, once
// lost, again at the next statement. Statements are prepared once per
// session; every value is bound, never written into SQL text.
// Nothing waits on the server without bound: connecting and every answer
// have a deadline on this side (a stopped server cannot time out by
// itself), and the windows keep painting meanwhile (LiveWait). A link that
// fails throws LinkError.
class Connection : public QObject
{
    Q_OBJECT
public:
    // conninfo: a libpq connection string or URI, checked by checkConnInfo.
    explicit Connection(const QString &conninfo);
    ~Connection() override;

    // Empty when conninfo can be used; otherwise the reason (a password in
    // it, or a string libpq cannot read), in Portuguese, never quoting a
    // piece of the string.
    static QString checkConnInfo(const QString &conninfo);

    const QString &conninfo() const { return m_conninfo; }
    void ensureOpen(); // DataError with a Portuguese message when the server cannot be reached
    // For what may not wait (painting, moves, background looks): BusyError
    // at once when the link is down, instead of trying to connect.
    void requireOpenNow() const;
    bool isOpen() const;
    void close();
    // Made while the link is open, to be called from any thread: asks the
    // server to stop what this session runs then (its statement fails).
    // Nothing once the link has been made again.
    std::function<void()> canceller() const;

    Result exec(const QString &sql, const QVariantList &params = {});
    // Several statements without values in one go (set-up scripts); the
    // last one's rows.
    Result execScript(const QString &sql);
    // Prepared on first use in each session.
    Result execPrepared(const QString &sql, const QVariantList &params = {}, bool binary = false);
    // The integer first column of every row, in order.
    std::vector<qint64> keys(const QString &sql, const QVariantList &params);
    // Reads the rows block by block through a cursor until visit returns false.
    void scan(const QString &sql, const QVariantList &params, int block,
              const std::function<bool(const Result &, int row)> &visit);
    // COPY table (columns) FROM STDIN; next(row) fills row and returns false at the end.
    void copyIn(const QString &table, const QStringList &columns,
                const std::function<bool(QVariantList &)> &next);

    // Runs body in one transaction: committed when it returns, rolled back when it throws.
    // A write's transaction learns its id first: when the answer to its
    // COMMIT is lost, the server is asked afterwards whether it took.
    // Committed: it returns, and the operator is told (onNotice). Not
    // committed: LinkError (Lost). Not known yet (the server still away):
    // LinkError (InDoubt) carrying the id for outcome().
    enum class Kind
    {
        Read,
        Write
    };
    void transaction(const std::function<void()> &body, Kind kind = Kind::Read);
    // What became of the transaction whose COMMIT was in doubt.
    enum class Outcome
    {
        Committed,
        Aborted,
        Unknown // the server cannot be asked now
    };
    Outcome outcome(const QString &transactionId);
    // The id of the last write transaction whose COMMIT was left in doubt.
    const QString &doubtfulTransaction() const { return m_doubt.id; }
    // Told what the operator must know though nothing failed.
    std::function<void(const QString &)> onNotice;
    void tell(const QString &text) const
    {
        if (onNotice)
            onNotice(text);
    }

    // While the link is down: one attempt to make it again off the interface
    // thread (at most every few seconds), the new link taken up between
    // events; madeAgain() tells of it. Nothing when an attempt runs already.
    void reconnectInBackground();

    // How long connecting, or waiting for any answer, may take.
    void setDeadline(std::chrono::milliseconds deadline) { m_deadline = deadline; }
    std::chrono::milliseconds deadline() const { return m_deadline; }
    // While an answer is awaited: what runs meanwhile may not use this connection.
    bool waiting() const { return m_waiting; }

    bool inTransaction() const;

    // Every session from now on only reads (a store made by a newer program).
    void setReadOnly();
    bool readOnly() const { return m_readOnly; }

    // Receives the notifications of other sessions on channel from now on.
    void listen(const QString &channel);
    // How many notifications of other sessions named one of these payloads
    // (table names) reached this client so far. Reads what already arrived,
    // without a statement and without waiting.
    std::uint64_t changeCount(const QStringList &payloads);
    // Connections made so far: a row read in an earlier one may have changed
    // unannounced while the link was down.
    std::uint64_t sessions() const { return m_sessions; }
    // How many of this session's own committed changes came back as
    // notifications: what changeCount leaves out.
    std::uint64_t ownChangeCount();
    // One round trip: every change committed elsewhere before now has been
    // announced to this client when it returns. Nothing when the link is down.
    void catchUp();
    int backendPid() const;

    // Other counters of this program name the rows each write touched, in a
    // note of its own sent right after the write's statement: "table:key".
    static QString keyNote(const QString &table, Key key);
    // Where the news received so far end, for changedSince.
    std::uint64_t newsMark() const { return m_newsBase + std::uint64_t(m_news.size()); }
    // The keys of the rows of `tables` other sessions changed since `mark`,
    // when each of those changes came with its key note (`mark` then moved
    // to the news's end); nullopt when one did not (another program, a new
    // session, news older than what is kept).
    std::optional<std::vector<Key>> changedSince(std::uint64_t &mark, const QStringList &tables);
    // Statements sent to the server so far, answered or failed: what tests
    // count to prove that painting sends none.
    std::uint64_t statementCount() const { return m_statements; }

signals:
    void notified(const QString &channel, const QString &payload);
    // A link made again by reconnectInBackground.
    void madeAgain();

private:
    using Clock = std::chrono::steady_clock;
    Result check(pg_result *result, const QString &sql);
    // Sends with send, then waits for the answer within the deadline.
    Result run(const std::function<int()> &send, const QString &sql);
    Result prepareAndRun(const QString &sql, const QVariantList &params, bool binary);
    Result await(const QString &sql, Clock::time_point deadline);
    void flush(Clock::time_point deadline);
    // False when the deadline passed first.
    bool waitSocket(bool forWrite, Clock::time_point deadline);
    [[noreturn]] void timedOut();
    [[noreturn]] void connectFailed(const QString &reason);
    void commitWrite(const QString &transactionId, int pid);
    void connectNow();
    // Session settings and LISTEN on a link just made.
    void startSession();
    void adopt(pg_conn *conn);
    void readNotifications();
    void collectNotifications();
    void deliverNotifications();
    [[noreturn]] void lost();

    QString m_conninfo;
    pg_conn *m_conn = nullptr;
    QHash<QString, QByteArray> m_prepared; // SQL text -> statement name, per session
    int m_nextStatement = 0;
    QStringList m_channels;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QList<std::pair<QString, QString>> m_pending; // channel, payload
    QHash<QString, std::uint64_t> m_changes;      // payload -> notifications
    struct News
    {
        int pid = 0; // 0: a new session, whatever happened meanwhile is unknown
        QString payload;
    };
    std::deque<News> m_news;      // other sessions' notifications, latest last, bounded
    std::uint64_t m_newsBase = 0; // the mark of m_news's first
    std::uint64_t m_ownChanges = 0;
    std::uint64_t m_sessions = 0; // connections made: each new one may have missed news
    bool m_deliveryQueued = false;
    std::uint64_t m_statements = 0;
    bool m_readOnly = false;
    std::chrono::milliseconds m_deadline{10000};
    bool m_waiting = false;
    bool m_waitShown = false; // the long wait is shown (LockWait::begin)
    Clock::time_point m_waitStart;
    std::thread m_attempt;
    std::atomic<bool> m_attempting{false};
    std::atomic<pg_conn *> m_made{nullptr}; // the attempt's link, until taken up
    Clock::time_point m_lastAttempt;
    struct Doubt
    {
        QString id;
        int pid = 0;
    } m_doubt;
};

using ConnectionPtr = std::shared_ptr<Connection>;

// Quoted identifier (program constants only).
QString ident(const QString &name);
// Program SQL (quoted names, ? marks) with its marks numbered $n from first.
QString numbered(const QString &sql, int first = 1);

} // namespace store::pg
