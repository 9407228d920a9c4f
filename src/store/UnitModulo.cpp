#include "UnitModulo.h"

#include "DataWatch.h"
#include "DatasetError.h"
#include "Integrity.h"
#include "Ledger.h"
#include "LiveWait.h"
#include "LockWait.h"
#include "pg/Engine.h"
#include "pg/PgSchema.h"
#include "Schema.h"
#include "Upgrade.h"
#include "sqlite/Engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSettings>
#include <QThread>
#include <algorithm>

TDTModulo *DTModulo = nullptr;

QString programDirectory()
{
    QString dir = QCoreApplication::applicationDirPath();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

TDTModulo::TDTModulo()
    : TblSocio1(QStringLiteral("TblSocio1"), store::schema::socio()),
      TblFilme1(QStringLiteral("TblFilme1"), store::schema::filme()),
      TblAlug1(QStringLiteral("TblAlug1"), store::schema::alug()),
      TblAlugFilm1(QStringLiteral("TblAlugFilm1"), store::schema::alugFilme()),
      QryAluguel(QStringLiteral("QryAluguel"), QString::fromLatin1(store::schema::rentalQuerySql),
                 store::schema::rentalQueryFields(), QStringLiteral("Controle")),
      DtsSocio1(QStringLiteral("DtsSocio1"), &TblSocio1),
      DtsFilme1(QStringLiteral("DtsFilme1"), &TblFilme1),
      DtsAlug1(QStringLiteral("DtsAlug1"), &TblAlug1),
      DtsAlugFilm1(QStringLiteral("DtsAlugFilm1"), &TblAlugFilm1),
      DtsQryAlug(QStringLiteral("DtsQryAlug"), &QryAluguel)
{
    TblAlugFilm1.setMaster(&TblAlug1, QStringLiteral("Controle"), QStringLiteral("Controle"));
    TblAlug1Data = &TblAlug1.fieldByName(QStringLiteral("Data"));
    TblAlug1DataPrev = &TblAlug1.fieldByName(QStringLiteral("DataPrev"));
    TblAlug1DataDevol = &TblAlug1.fieldByName(QStringLiteral("DataDevol"));
    TblAlugFilm1CodFil = &TblAlugFilm1.fieldByName(QStringLiteral("CodFil"));
    TblAlugFilm1TituFil = &TblAlugFilm1.fieldByName(QStringLiteral("TituFil"));
}

TDTModulo::~TDTModulo()
{
    stopQuickCheck();
    m_ledger.reset();
    m_watch.reset();
    // Closing neither posts nor abandons: a pending change is lost.
    for (auto it = m_extras.rbegin(); it != m_extras.rend(); ++it)
        (*it)->close();
    QryAluguel.close();
    TblAlugFilm1.close();
    TblAlug1.close();
    TblFilme1.close();
    TblSocio1.close();
}

store::money::Ledger &TDTModulo::ledger()
{
    if (!m_ledger) {
        if (m_connection)
            m_ledger = store::money::Ledger::forServer(m_connection);
        else
            m_ledger = store::money::Ledger::forFiles(
                m_directory.isEmpty() ? programDirectory() : m_directory, m_newerStore);
    }
    return *m_ledger;
}

void TDTModulo::setServer(const QString &connection)
{
    m_server = connection.trimmed();
    m_serverChosen = true;
}

void TDTModulo::addTable(store::Table &table)
{
    m_extras.push_back(&table);
}

void TDTModulo::useFiles()
{
    m_database = std::make_shared<store::sqlite::Connection>(m_directory);
    useEngine(std::make_shared<store::sqlite::Engine>(m_database));
}

void TDTModulo::useEngine(const store::EnginePtr &engine)
{
    TblSocio1.setEngine(engine);
    TblFilme1.setEngine(engine);
    TblAlug1.setEngine(engine);
    TblAlugFilm1.setEngine(engine);
    QryAluguel.setEngine(engine);
    for (store::Table *table : m_extras)
        table->setEngine(engine);
}

void TDTModulo::useServer()
{
    if (const QString problem = store::pg::Connection::checkConnInfo(m_server); !problem.isEmpty())
        throw store::DataError(problem);
    m_connection = std::make_shared<store::pg::Connection>(m_server);
    m_connection->onNotice = [this](const QString &text) {
        if (onNotice)
            onNotice(text);
    };
    useEngine(std::make_shared<store::pg::Engine>(m_connection));
    // Other counters' committed changes arrive as notifications, without polling.
    m_connection->listen(QString::fromLatin1(store::pg::changeChannel));
    // Another counter's change shows at once, not at the next look.
    QObject::connect(m_connection.get(), &store::pg::Connection::notified, m_connection.get(),
                     [this] { refresh(true); });
    // A link made again: whatever changed meanwhile was never announced, so
    // everything is looked at again (and what could not open is opened).
    QObject::connect(m_connection.get(), &store::pg::Connection::madeAgain, m_connection.get(),
                     [this] {
                         reopenClosed();
                         refresh(true);
                     });
    // Connect before the first data set, so the message carries no data set's name.
    m_connection->ensureOpen();
}

namespace {
// How long a lock at start-up is waited for before the opening counts as failed.
constexpr int startupLockWaitMs = 6000;
} // namespace

void TDTModulo::DataModuleCreate(const QString &directory)
{
    m_directory = directory.isEmpty() ? programDirectory() : directory;
    if (!m_directory.endsWith(QLatin1Char('/')) && !m_directory.endsWith(QDir::separator()))
        m_directory += QLatin1Char('/');
    if (!m_serverChosen) {
        const QSettings ini(m_settingsFile.isEmpty() ? m_directory + QStringLiteral("ZendraII.ini")
                                                     : m_settingsFile,
                            QSettings::IniFormat);
        // A value with commas (several hosts) reads as a list.
        m_server =
            ini.value(QStringLiteral("Banco/Servidor")).toStringList().join(QLatin1Char(','));
        m_server = m_server.trimmed();
    }
    try {
        if (m_server.isEmpty())
            useFiles();
        else
            useServer();
        bringUpToDate();
        openAll(false);
    } catch (const store::DataError &e) {
        if (onError)
            onError(e.message());
        // A server down or refusing now is tried again when a window shows;
        // a setting that cannot be used is not.
        if (!m_connection)
            return;
    }
    if (QCoreApplication::instance() && !m_watch)
        m_watch = std::make_unique<store::DataWatch>([this] { refresh(true); },
                                                     [this] {
                                                         reopenClosed();
                                                         refresh(true);
                                                     });
}

void TDTModulo::openAll(bool quiet)
{
    store::DataSet *order[] = {&TblSocio1, &TblFilme1, &TblAlug1, &TblAlugFilm1, &QryAluguel};
    bool told = false;
    try {
        for (store::DataSet *dataSet : order) {
            if (dataSet->active() || (!m_only.empty() && std::find(m_only.begin(), m_only.end(),
                                                                   dataSet) == m_only.end()))
                continue;
            if (quiet) {
                // A retry never keeps a window waiting on a lock.
                std::optional<store::sqlite::Connection::WaitScope> scope;
                if (m_database)
                    scope.emplace(*m_database, store::Wait::Never);
                dataSet->open();
                continue;
            }
            QElapsedTimer waited;
            waited.start();
            for (;;) {
                try {
                    dataSet->open();
                    break;
                } catch (const store::DataError &e) {
                    if (!e.busy() || waited.elapsed() >= startupLockWaitMs)
                        throw;
                    if (!told && onWaiting)
                        onWaiting(QStringLiteral("Aguardando a liberação dos arquivos de dados, "
                                                 "em uso por outro terminal..."));
                    told = true;
                    QThread::msleep(200);
                }
            }
        }
    } catch (const store::DataError &e) {
        // The first failure stops the opening; those after it stay closed.
        if (told && onWaiting)
            onWaiting(QString());
        if (!quiet && onError)
            onError(e.message());
        return;
    }
    if (told && onWaiting)
        onWaiting(QString());
    openExtras(quiet);
}

void TDTModulo::openExtras(bool quiet)
{
    for (store::Table *table : m_extras) {
        if (table->active() ||
            (!m_only.empty() && std::find(m_only.begin(), m_only.end(), table) == m_only.end()))
            continue;
        try {
            std::optional<store::sqlite::Connection::WaitScope> scope;
            if (quiet && m_database)
                scope.emplace(*m_database, store::Wait::Never);
            table->open();
        } catch (const store::DataError &e) {
            const bool told = std::find(m_extraReported.begin(), m_extraReported.end(), table) !=
                              m_extraReported.end();
            if (quiet || told)
                continue;
            m_extraReported.push_back(table);
            if (onError)
                onError(e.message());
        }
    }
}

void TDTModulo::bringUpToDate()
{
    if (m_versionChecked)
        return;
    try {
        if (m_database)
            bringFilesUpToDate();
        else if (m_connection)
            bringServerUpToDate();
        m_versionChecked = true;
    } catch (const store::DataError &e) {
        // The tables open as they are; the next opening tries again.
        m_versionChecked = !e.busy();
        if (onError)
            onError(QStringLiteral("As tabelas não foram atualizadas para a versão %1: %2")
                        .arg(store::schema::latestVersion())
                        .arg(e.message()));
    }
}

void TDTModulo::bringFilesUpToDate()
{
    // Without the four files there is nothing to upgrade; the opening says what is missing.
    if (store::schema::existingTableFiles(m_directory).size() != int(store::schema::all().size()))
        return;
    const int version = store::upgrade::filesVersion(m_directory);
    if (version > store::schema::latestVersion()) {
        m_newerStore = true;
        m_database->setReadOnly();
        if (onError)
            onError(store::upgrade::newerStoreMessage(version, true));
        return;
    }
    if (version == store::schema::latestVersion() || !copyBeforeUpgrade)
        return;
    store::upgrade::settleFiles(m_directory);
    if (const QString problem = copyBeforeUpgrade(); !problem.isEmpty())
        throw store::DataError(problem);
    store::upgrade::upgradeFiles(m_directory);
}

void TDTModulo::bringServerUpToDate()
{
    // The server's one transaction is the upgrade's safety.
    if (!store::pg::hasFirstFour(*m_connection))
        return;
    const int version = store::pg::serverVersion(*m_connection);
    if (version > store::schema::latestVersion()) {
        m_newerStore = true;
        m_connection->setReadOnly();
        if (onError)
            onError(store::upgrade::newerStoreMessage(version, true));
        return;
    }
    if (version < store::schema::latestVersion())
        store::pg::upgradeServer(*m_connection);
}

void TDTModulo::reopenClosed()
{
    // The waiting window shows, or an answer of the server is awaited:
    // nothing is opened under a post; looked at after it.
    if (store::lockWaitInProgress() || store::LiveWait::active())
        return;
    if (m_connection && !m_connection->isOpen()) {
        // One connection attempt for all five, not one per data set.
        try {
            m_connection->ensureOpen();
        } catch (const store::DataError &) {
            return; // still down: the closed data sets say so when used
        }
    }
    // A server down at start-up: its upgrade comes before its tables open.
    if (m_connection && !m_versionChecked)
        bringUpToDate();
    if (m_database || m_connection)
        openAll(true);
}

void TDTModulo::refresh(bool now)
{
    // A post waiting for another counter's lock, or for the server's
    // answer, lets the windows paint; no data set is touched until it ends.
    if (store::lockWaitInProgress() || store::LiveWait::active())
        return;
    if (m_connection)
        m_connection->reconnectInBackground(); // a server down comes back by itself
    store::DataSet *order[] = {&TblSocio1, &TblFilme1, &TblAlug1, &TblAlugFilm1, &QryAluguel};
    for (store::DataSet *dataSet : order)
        dataSet->refreshIfChanged(now);
    for (store::Table *table : m_extras)
        table->refreshIfChanged(now);
}

void TDTModulo::startQuickCheck()
{
    if (m_checkRunning || !m_database)
        return; // a server checks its own storage
    stopQuickCheck();
    QStringList paths;
    for (const store::TableDef *def : store::schema::storeTables())
        paths << m_directory + QString::fromLatin1(def->fileName);
    m_checkCancel = std::make_shared<std::atomic<bool>>(false);
    m_checkRunning = true;
    QObject *receiver = m_watch.get();
    m_check = std::thread([this, paths, cancel = m_checkCancel, receiver, advice = damageAdvice] {
        QStringList reports;
        for (const QString &path : paths)
            if (!cancel->load() && QFileInfo::exists(path))
                if (QString report = store::damageReport(path, *cancel); !report.isEmpty())
                    reports << report;
        if (!reports.isEmpty() && advice && !cancel->load())
            if (const QString text = advice(); !text.isEmpty())
                reports << text;
        if (!cancel->load() && !reports.isEmpty() && receiver)
            QMetaObject::invokeMethod(
                receiver,
                [this, reports] {
                    if (onError)
                        onError(reports.join(QLatin1Char('\n')));
                },
                Qt::QueuedConnection);
        m_checkRunning = false;
    });
}

void TDTModulo::stopQuickCheck()
{
    if (m_checkCancel)
        m_checkCancel->store(true);
    if (m_check.joinable())
        m_check.join();
}
