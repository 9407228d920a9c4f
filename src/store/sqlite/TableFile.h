#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>

struct sqlite3;

namespace store::sqlite {

// One table file opened on a connection of its own, outside the data module:
// for copies, the integrity check and the tools. Another counter's lock is
// waited for as the store waits for it (Connection::lockWaitMs), and failures
// read as the store's own Portuguese messages.
class FileConnection
{
public:
    FileConnection();
    ~FileConnection();
    FileConnection(FileConnection &&other) noexcept;
    FileConnection &operator=(FileConnection &&) = delete;

    bool isOpen() const { return m_db != nullptr; }
    void close();
    // The last failure: what kind, the store's message, the engine's own text.
    bool failed() const { return m_code != 0; }
    bool busy() const;
    bool diskFull() const;
    bool cannotWrite() const; // could not open or write the file
    QString problem() const;
    QString engineText() const { return m_text; }

    // How long a lock is waited for from now on (0: not at all).
    void setLockWaitMs(int ms) { m_waitMs = ms; }
    int lockWaitMs() const { return m_waitMs; }

protected:
    bool openFile(const QString &path, const char *mode, bool create);
    bool fail(int rc);
    bool failWith(int rc, const QString &text);
    bool exec(const char *sql);
    int code() const { return m_code; }
    void clearError() { m_code = 0; }
    std::optional<qint64> scalar(const QByteArray &sql);
    sqlite3 *m_db = nullptr;

private:
    static int busyWait(void *self, int attempt);
    int m_code = 0;
    QString m_text;
    int m_waitMs;
    std::chrono::steady_clock::time_point m_busySince;
};

// A table file read and never written.
class TableFile : public FileConnection
{
public:
    bool open(const QString &path);

    // The first column of the first row; nothing on failure.
    std::optional<qint64> number(const QByteArray &sql) { return scalar(sql); }
    std::optional<qint64> rowCount(const QByteArray &table);
    std::optional<bool> hasTable(const QByteArray &table); // nothing when unreadable
    // Changes once another connection commits to the file.
    std::optional<qint64> dataVersion() { return scalar("PRAGMA data_version"); }

    // A read transaction holding the file still until endRead; its lock is
    // waited for at most waitMs (the store's wait when negative).
    bool beginRead(int waitMs = -1);
    void endRead();

    // The engine's check of every page (`full`: also every index against its
    // table): the lines that say what is wrong, none when the file is sound.
    // Nothing, with busy() or cancelled, when the check could not finish.
    std::optional<QStringList> check(bool full, const std::atomic<bool> *cancel = nullptr,
                                     int maxLines = 3);

    // Copies the file, page by page, into target (made anew). between runs
    // after each step of pagesPerStep pages (-1: all in one step) but the
    // last; when it returns false the copy stops unfinished. A lock held past
    // the store's wait fails the copy with busy(). After the last page the
    // copy is checked to hold as many pages as the file.
    enum class CopyEnd
    {
        Done,
        Stopped,
        Failed
    };
    struct CopyStep
    {
        int pages = 0;
        int remaining = 0;
    };
    CopyEnd copyTo(const QString &target, int pagesPerStep,
                   const std::function<bool(const CopyStep &)> &between);
};

// A table file opened for writing: put back a change interrupted by a crash,
// or write rows for a tool. The data module's own connection does the rest.
class TableFileWriter : public FileConnection
{
public:
    bool open(const QString &path);
    // Runs the statements of sql; false with problem() on failure.
    bool run(const QByteArray &sql) { return exec(sql.constData()); }
};

// A connection of its own that table files are attached to (the schema
// upgrade's): its main database in memory when mainFile is empty, else that
// file (made when missing). The store's lock wait; DataError on failure.
// Closed by closeAttaching.
sqlite3 *openAttaching(const QString &mainFile = QString());
void closeAttaching(sqlite3 *db);

} // namespace store::sqlite
