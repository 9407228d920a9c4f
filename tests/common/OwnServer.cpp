/*
 * Sets up and runs a private PostgreSQL server in a temporary folder, on a free loopback port. The
 * constructor runs initdb, adds the password role's line to pg_hba.conf, picks the port, starts
 * the server and creates the role; a failed initdb or start leaves its output in m_problem and
 * ends the setup. After that newShop makes databases with their tables and conninfo gives the
 * string to reach them. Stopping thaws first, because processes held by SIGSTOP can't act on a
 * shutdown request.
 */
#include "OwnServer.h"

#include "store/pg/PgConnection.h"
#include "store/pg/PgSchema.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace {
QString postgresBin()
{
    QDir lib(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // Compared as numbers, since by name 9 would come after 16. A folder whose name isn't a whole
    // number counts as 0 and so sorts first; the loop below goes from the highest down and takes
    // the first that has initdb.
    std::sort(versions.begin(), versions.end(),
              [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
    for (auto it = versions.crbegin(); it != versions.crend(); ++it)
        if (QFile::exists(lib.filePath(*it + QStringLiteral("/bin/initdb"))))
            return lib.filePath(*it + QStringLiteral("/bin"));
    return QString();
}

int freePort()
{
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0 in the zeroed address, so bind picks a free one. The probe is closed before
    // returning, which leaves the port for the server to bind.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(probe, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::getsockname(probe, reinterpret_cast<sockaddr *>(&address), &length);
    ::close(probe);
    return ntohs(address.sin_port);
}

// initdb refuses root: the server's programs then run as the postgres user.
bool runAsOwner(const QString &program, const QStringList &arguments, QString *output)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (geteuid() == 0)
        p.start(QStringLiteral("runuser"),
                QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"),
                            program} +
                    arguments);
    else
        p.start(program, arguments);
    const bool done = p.waitForFinished(120000);
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    return done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Finds direct children only, by reading the parent's number from each process entry in /proc.
QList<qint64> childrenOf(qint64 parent)
{
    QList<qint64> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        // A process may end between the listing and this open; it is then passed over.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // pid (name) state ppid ...: the name may hold blanks, so after the last ')'
        const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // For the line "42 (a b) S 7 ..." the text after the last bracket splits into "S" and "7",
        // so rest[1] is the parent.
        if (rest.size() > 1 && rest[1].toLongLong() == parent)
            found << pid;
    }
    return found;
}
} // namespace

OwnServer::OwnServer()
{
    m_bin = postgresBin();
    if (m_bin.isEmpty() || !m_dir.isValid()) {
        m_problem = QStringLiteral("no PostgreSQL server programs");
        return;
    }
    // As root the folder belongs to root, and initdb, running as postgres, couldn't write in it
    // without the change of owner.
    if (geteuid() == 0) {
        QProcess::execute(QStringLiteral("chown"),
                          {QStringLiteral("postgres:"), m_dir.path()});
    }
    QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ExeOwner);
    QString output;
    if (!runAsOwner(m_bin + QStringLiteral("/initdb"),
                    {QStringLiteral("-D"), m_dir.filePath(QStringLiteral("data")),
                     QStringLiteral("-U"), QStringLiteral("zendra"),
                     QStringLiteral("--auth=trust"), QStringLiteral("-E"),
                     QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8")},
                    &output)) {
        m_problem = QStringLiteral("initdb failed: ") + output;
        return;
    }
    // The password role first: the lines of initdb trust everyone else.
    QFile hba(m_dir.filePath(QStringLiteral("data/pg_hba.conf")));
    hba.open(QIODevice::ReadOnly);
    // The lines must be in memory before the file is opened again, because Truncate empties it.
    // All this comes before start(), so the server reads the new rule from its first moment.
    const QByteArray lines = hba.readAll();
    hba.close();
    hba.open(QIODevice::WriteOnly | QIODevice::Truncate);
    hba.write("host all " + QByteArray(passwordRole) + " 127.0.0.1/32 scram-sha-256\n" + lines);
    hba.close();
    m_port = freePort();
    start();
    if (!m_problem.isEmpty())
        return;
    // zendra is the superuser that initdb created, so this connection may create roles.
    store::pg::Connection admin(conninfo(QStringLiteral("postgres")));
    admin.exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'")
                   .arg(QLatin1String(passwordRole), QLatin1String(rolePassword)));
}

OwnServer::~OwnServer()
{
    if (!m_running)
        return;
    thaw();
    pgCtl({QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("stop")});
}

// Waits (-w) until the start or stop is complete. A failure puts the output of pg_ctl in
// m_problem, which is how the constructor notices that start() failed.
bool OwnServer::pgCtl(const QStringList &arguments)
{
    QString output;
    const bool ok = runAsOwner(m_bin + QStringLiteral("/pg_ctl"),
                               QStringList{QStringLiteral("-D"),
                                           m_dir.filePath(QStringLiteral("data")),
                                           QStringLiteral("-w")} +
                                   arguments,
                               &output);
    if (!ok)
        m_problem = output;
    return ok;
}

void OwnServer::start()
{
    // The socket goes in the temporary folder, where conninfo looks for it when tcp is false.
    // Turning fsync off gives up durability after a system crash, which matters little for data
    // that goes away with the folder.
    const QString options =
        QStringLiteral("-c listen_addresses=127.0.0.1 -c port=%1 -c unix_socket_directories='%2' "
                       "-c fsync=off -c full_page_writes=off")
            .arg(m_port)
            .arg(m_dir.path());
    m_running = pgCtl({QStringLiteral("-l"), m_dir.filePath(QStringLiteral("server.log")),
                       QStringLiteral("-o"), options, QStringLiteral("start")});
}

void OwnServer::stop()
{
    thaw();
    // m_running stays true when the stop fails, so the destructor tries again.
    if (pgCtl({QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("stop")}))
        m_running = false;
}

QString OwnServer::conninfo(const QString &database, bool tcp) const
{
    if (tcp)
        return QStringLiteral("host=127.0.0.1 port=%1 user=zendra dbname=%2")
            .arg(m_port)
            .arg(database);
    // A host that begins with a slash is taken by libpq as the folder of the Unix socket, and the
    // port then selects the socket file in it.
    return QStringLiteral("host=%1 port=%2 user=zendra dbname=%3")
        .arg(m_dir.path())
        .arg(m_port)
        .arg(database);
}

QString OwnServer::newShop()
{
    // The counter makes each name new within this server: loja_1, then loja_2.
    const QString name = QStringLiteral("loja_%1").arg(++m_shops);
    {
        store::pg::Connection admin(conninfo(QStringLiteral("postgres")));
        admin.exec(QStringLiteral("CREATE DATABASE ") + name);
    }
    store::pg::Connection shop(conninfo(name));
    store::pg::createTables(shop);
    return name;
}

void OwnServer::signalAll(int signal)
{
    QFile pidFile(m_dir.filePath(QStringLiteral("data/postmaster.pid")));
    if (!pidFile.open(QIODevice::ReadOnly))
        return;
    const qint64 postmaster = pidFile.readLine().trimmed().toLongLong();
    // Zero or a negative number would make kill signal a whole process group instead of one
    // process.
    if (postmaster <= 0)
        return;
    // The postmaster first, so that it starts no new process meanwhile.
    ::kill(pid_t(postmaster), signal);
    for (const qint64 child : childrenOf(postmaster))
        ::kill(pid_t(child), signal);
}

void OwnServer::freeze()
{
    // SIGSTOP can't be caught or ignored: the server goes silent while its connections stay open.
    signalAll(SIGSTOP);
}

void OwnServer::thaw()
{
    signalAll(SIGCONT);
}
