#pragma once

#include "DataSource.h"
#include "Engine.h"
#include "Query.h"
#include "Table.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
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
// opens the store. Where the store is (a folder, or a server given through
// setServer) is the caller's to say: the module reads no settings. It runs
// nothing by itself either: the refresh watch (watch()) and the damage check
// (store::QuickCheck) are started by whoever wants them, the program's
// start-up, so a tool or a test gets neither.
class TDTModulo
{
public:
    TDTModulo();
    ~TDTModulo();

    // Opens the five data sets from directory (the executable's directory
    // when empty), or from the server given to setServer, stopping at the
    // first failure, which goes to onError; then the tables added beyond
    // them, each on its own.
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
    // DataSet::refreshIfChanged); on an idle timer and when a window is shown,
    // which also retries the data sets that could not open, once watch() runs.
    void refresh(bool now = false);
    void reopenClosed();
    // The refresh watch on this module (a short timer and an application-wide
    // filter of shown windows), alive as long as the caller keeps it.
    std::unique_ptr<store::DataWatch> watch();
    // The files of the store, for the damage check; none on a server, which
    // checks its own storage.
    QStringList tableFiles() const;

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

    // Persistent fields: the data set's name and the field's, so that the
    // windows and reports name a field the compiler knows. fieldByName stays
    // for code that walks columns it is given (grids, CSV, report columns).
    store::Field *const TblSocio1Codigo;
    store::Field *const TblSocio1Nome;
    store::Field *const TblSocio1Data;
    store::Field *const TblSocio1CPF;
    store::Field *const TblSocio1Endereco;
    store::Field *const TblSocio1Cidade;
    store::Field *const TblSocio1Estado;
    store::Field *const TblSocio1Cep;
    store::Field *const TblFilme1Codigo;
    store::Field *const TblFilme1Titulo;
    store::Field *const TblFilme1Data;
    store::Field *const TblFilme1Duracao;
    store::Field *const TblFilme1Distribuidora;
    store::Field *const TblFilme1Categoria;
    store::Field *const TblFilme1Genero;
    store::Field *const TblAlug1Controle;
    store::Field *const TblAlug1Socio;
    store::Field *const TblAlug1Data;
    store::Field *const TblAlug1DataPrev;
    store::Field *const TblAlug1DataDevol;
    store::Field *const TblAlugFilm1Cont;
    store::Field *const TblAlugFilm1Controle;
    store::Field *const TblAlugFilm1CodFil;
    store::Field *const TblAlugFilm1TituFil;
    store::Field *const QryAluguelControle;
    store::Field *const QryAluguelSocio;
    store::Field *const QryAluguelData;
    store::Field *const QryAluguelDataPrev;
    store::Field *const QryAluguelDataDevol;

    const QString &directory() const { return m_directory; }

    // The counter's money on the same files or server, made on first use.
    store::money::Ledger &ledger();

    // Before DataModuleCreate: puts the data on a PostgreSQL server (a libpq
    // connection string or URI, [Banco] Servidor of the settings in force)
    // instead of the directory's files; empty means the files.
    void setServer(const QString &connection) { m_server = connection.trimmed(); }
    const QString &server() const { return m_server; }
    // The store's engine, once DataModuleCreate made it.
    const store::EnginePtr &engine() const { return m_engine; }

private:
    void bringUpToDate();
    void bringStoreUpToDate(store::Engine &engine);
    void makeEngine();
    void followStore();
    void openAll(bool quiet);
    void openOne(store::DataSet &set, bool quiet, bool &told);
    bool wanted(const store::DataSet *set) const;

    // Every data set, in the order they open (and close backwards): the
    // five first, where the first failure stops the opening, then the
    // tables added beyond them, each on its own.
    static constexpr std::size_t firstSets = 5;
    std::vector<store::DataSet *> m_sets;
    QString m_directory;
    std::vector<store::DataSet *> m_only;
    std::vector<store::DataSet *> m_extraReported;
    bool m_versionChecked = false;
    bool m_newerStore = false;
    QString m_server;
    store::EnginePtr m_engine;
    std::unique_ptr<store::money::Ledger> m_ledger;
};

extern TDTModulo *DTModulo;

// The directory of the running executable, with its trailing separator.
QString programDirectory();
