#pragma once

#include <QString>
#include <QTemporaryDir>

// A PostgreSQL server of one test's own, which the test may stop, freeze
// and start again without disturbing the server the other suites share:
// a fresh cluster in a temporary folder, listening on a socket there and on
// 127.0.0.1 at a free port (nothing else). Local connections are trusted;
// over TCP the role "balcao" must give its password (SCRAM).
class OwnServer
{
public:
    static constexpr const char *passwordRole = "balcao";
    static constexpr const char *rolePassword = "Cert0-e-Segur0";

    OwnServer();
    ~OwnServer();
    OwnServer(const OwnServer &) = delete;
    OwnServer &operator=(const OwnServer &) = delete;

    // Empty when the server is up; otherwise why not (no PostgreSQL here).
    const QString &problem() const { return m_problem; }
    int port() const { return m_port; }
    QString socketDirectory() const { return m_dir.path(); }
    // A connection string to database on the socket or on 127.0.0.1.
    QString conninfo(const QString &database, bool tcp = false) const;
    // A new empty database holding the program's four tables; its name.
    QString newShop();

    // Every process of the server stopped (SIGSTOP) / let go on (SIGCONT).
    void freeze();
    void thaw();
    void stop();  // immediate: what a power cut or a crash does
    void start(); // again, on the same folder and port
    bool running() const { return m_running; }

private:
    bool pgCtl(const QStringList &arguments);
    void signalAll(int signal);

    QTemporaryDir m_dir;
    QString m_bin;
    QString m_problem;
    int m_port = 0;
    int m_shops = 0;
    bool m_running = false;
};
