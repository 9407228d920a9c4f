#pragma once

#include "DataSource.h"
#include "pg/PgConnection.h"
#include "Query.h"
#include "Table.h"
#include "sqlite/Connection.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace store {
class DataWatch;
namespace money {
class Ledger;
}
} // namespace store

// The data module: the four tables, the rental query and their data sources,
// shared by every window. Built complete (but closed) on construction so that
// windows created before it can bind to its data sources; DataModuleCreate
// opens the store.
class TDTModulo
{
public:
    TDTModulo();
    ~TDTModulo();

    // Opens the five data sets from directory (the executable's directory
    // when empty), stopping at the first failure, which goes to onError.
    void DataModuleCreate(const QString &directory = QString());
    // Before DataModuleCreate: open only these data sets (every one when
    // empty); a tool that prints one list loads no other table's keys.
    void openOnly(std::vector<store::DataSet *> sets) { m_only = std::move(sets); }
    // Where the failure of DataModuleCreate is shown (the standard error box).
    std::function<void(const QString &)> onError;
    // Takes the verified copy of the table files that an upgrade of their
    // schema needs first; returns why it could not (empty when it was taken).
    // Without it an older store's files are opened as they are, not upgraded.
    std::function<QString()> copyBeforeUpgrade;

    // Before DataModuleCreate: a table beyond the four, opened, refreshed,
    // watched and closed with them. Its failure to open is its own: the
    // others stay open, and it is told once through onError.
    void addTable(store::Table &table);
    // True when the store was made by a newer program: every table only reads.
    bool newerStore() const { return m_newerStore; }
    // What the operator must be told though nothing failed (a write stored
    // though the link dropped before its answer came). Called from inside
    // an operation: show it after it ends.
    std::function<void(const QString &)> onNotice;
    // Told while a lock at start-up is waited for; an empty text when the wait ends.
    std::function<void(const QString &)> onWaiting;

    // Looks for other processes' commits in every open data set (see
    // DataSet::refreshIfChanged). Runs by itself on an idle timer and when a
    // window is shown, which also retries the data sets that could not open.
    void refresh(bool now = false);
    void reopenClosed();
    // Checks the table files for damage in the background; a damaged file is
    // reported through onError, once, on this thread.
    void startQuickCheck();
    // Added to a damage report: which copy to put back. Runs on the check's thread.
    std::function<QString()> damageAdvice;
    bool quickCheckRunning() const { return m_checkRunning; }

    store::Table TblSocio1;
    store::Table TblFilme1;
    store::Table TblAlug1;
    store::Table TblAlugFilm1;
    store::Query QryAluguel;

    store::DataSource DtsSocio1;
    store::DataSource DtsFilme1;
    store::DataSource DtsAlug1;
    store::DataSource DtsAlugFilm1;
    store::DataSource DtsQryAlug;

    // Persistent fields the windows reach directly.
    store::Field *TblAlug1Data = nullptr;
    store::Field *TblAlug1DataPrev = nullptr;
    store::Field *TblAlug1DataDevol = nullptr;
    store::Field *TblAlugFilm1CodFil = nullptr;
    store::Field *TblAlugFilm1TituFil = nullptr;

    const QString &directory() const { return m_directory; }

    // The counter's money on the same files or server, made on first use.
    store::money::Ledger &ledger();

    // Puts the data on a PostgreSQL server (a libpq connection string or URI)
    // instead of the directory's files. Without it, [Banco] Servidor in the
    // directory's ZendraII.ini (or the one set below) decides; empty or
    // absent means the files.
    void setServer(const QString &connection);
    // The settings file [Banco] Servidor is read from, when it is not the
    // directory's own (an installed program's tables moved by [Banco] Pasta=).
    void setSettingsFile(const QString &path) { m_settingsFile = path; }
    const QString &server() const { return m_server; }
    const store::pg::ConnectionPtr &connection() const { return m_connection; }

private:
    void bringUpToDate();
    void bringFilesUpToDate();
    void bringServerUpToDate();
    void openExtras(bool quiet);
    void useServer();
    void useFiles();
    // Where every data set of the module lives.
    void useEngine(const store::EnginePtr &engine);
    void openAll(bool quiet);
    void stopQuickCheck();

    QString m_directory;
    QString m_settingsFile;
    std::vector<store::DataSet *> m_only;
    std::vector<store::Table *> m_extras;
    std::vector<store::DataSet *> m_extraReported;
    bool m_versionChecked = false;
    bool m_newerStore = false;
    QString m_server;
    bool m_serverChosen = false;
    store::pg::ConnectionPtr m_connection;
    std::shared_ptr<store::sqlite::Connection> m_database; // the files, when no server is used
    std::unique_ptr<store::DataWatch> m_watch;
    std::unique_ptr<store::money::Ledger> m_ledger;
    std::thread m_check;
    std::atomic<bool> m_checkRunning{false};
    std::shared_ptr<std::atomic<bool>> m_checkCancel;
};

extern TDTModulo *DTModulo;

// The directory of the running executable, with its trailing separator.
QString programDirectory();
