#pragma once

#include "store/Engine.h"
#include "store/Ledger.h"
#include "store/pg/PgConnection.h"
#include "store/UnitModulo.h"

#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <memory>
#include <source_location>

// A fresh program directory in a temporary folder holding the four empty
// tables (made by the same code as the table tool), and a data module on it.
// With ZENDRA_TEST_ENGINE=server the tables live instead in a fresh database
// of the test server named by ZENDRA_TEST_PG, dropped afterwards.
class ProgramDir
{
public:
    enum class Engine
    {
        Files,
        Server
    };
    // The engine this test run is for (ZENDRA_TEST_ENGINE).
    static Engine defaultEngine();
    // The test server's connection string; empty when none was started.
    static QString testServer();

    // withTables false: an empty directory or database.
    explicit ProgramDir(Engine engine = defaultEngine(), bool withTables = true);
    ~ProgramDir();

    Engine engine() const { return m_engine; }
    bool onServer() const { return m_engine == Engine::Server; }
    QString path() const; // with trailing separator
    QString file(const QString &name) const;
    bool ok() const { return m_ok; }
    // The connection string of this fixture's own database (server engine).
    const QString &server() const { return m_server; }
    // Where the companion programs find these tables: PASTA, or --servidor CONEXAO.
    QStringList toolLocation() const;

    // Fills an empty fixture with the previous schema version's store (the
    // sample shop as the previous table tool made it); false when it could not.
    bool loadPreviousVersion(std::source_location where = std::source_location::current()) const;
    // The store's schema version, read as the program reads it.
    int schemaVersion() const;

    // Builds (or rebuilds) DTModulo on this directory and opens it; an
    // error of the opening fails the test. (Like every check of a fixture,
    // at the line of the test that called it.)
    TDTModulo &openModule(std::source_location where = std::source_location::current());
    // The same for a case about a failed opening: its errors are only
    // collected in openErrors.
    TDTModulo &openModuleAllowingErrors();
    TDTModulo &module() { return *m_module; }
    // Opens another data module (a second counter) on the same tables.
    void openOther(TDTModulo &other) const;
    // The server announces other counters' commits a moment later: waits
    // until module has heard of every commit made so far. Nothing on files.
    void catchUp(TDTModulo &module) const;
    // These tables' store on a connection of its own.
    store::EnginePtr openEngine() const;
    // Puts a table of a test's own on these tables, with a connection of its own.
    void place(store::Table &table) const;
    QStringList openErrors;

    // Reads the stored rows afresh with a separate connection. Each row is
    // the columns in table order: integers, texts, dates as ISO text. A
    // table that cannot be read fails the test with the engine's message.
    QList<QVariantList> rows(const QString &table, const QString &orderBy = QString(),
                             std::source_location where = std::source_location::current()) const;
    // The fixture's own connection to its database (server engine).
    store::pg::Connection &peek() const { return *m_peek; }
    // Runs SQL on one table (fixtures); fails the test on error. On the
    // server the program's names in it are quoted first.
    void exec(const QString &table, const QString &sql,
              std::source_location where = std::source_location::current()) const;
    // The money of these tables on a connection of its own (another counter each time).
    std::unique_ptr<store::money::Ledger> ledger() const;
    // Removes one table: its file, or the server's table.
    void dropTable(const QString &table,
                   std::source_location where = std::source_location::current()) const;

private:
    QTemporaryDir m_dir;
    Engine m_engine;
    bool m_ok = false;
    QString m_server;
    QString m_database;
    std::unique_ptr<TDTModulo> m_module;
    std::unique_ptr<store::pg::Connection> m_peek; // the fixture's own connection
};

// Skips the current test (or data row) when it is about the table files only.
#define FILES_ONLY(dir)                                                                            \
    do {                                                                                           \
        if ((dir).onServer())                                                                      \
            QSKIP("about the table files");                                                        \
    } while (false)
