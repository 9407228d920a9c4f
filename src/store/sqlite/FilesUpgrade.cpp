#include "store/Upgrade.h"
#include "core/FileModes.h"

#include "Connection.h"
#include "Sqlite.h"
#include "TableFile.h"
#include "store/DatasetError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>

namespace store {

using namespace sqlite;

namespace {
QString latin(const char *text)
{
    return QString::fromLatin1(text);
}

QString columnType(FieldType type)
{
    switch (type) {
    case FieldType::AutoInc:
        return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    case FieldType::Integer:
        return QStringLiteral("INTEGER");
    case FieldType::Text:
    case FieldType::Date:
        break;
    }
    return QStringLiteral("TEXT");
}

// Each table lives in its own file, attached under the table's name.
QString qualified(const TableDef &def, const char *name)
{
    return ident(latin(def.tableName)) + QLatin1Char('.') + ident(latin(name));
}

QString indexSql(const TableDef &def, const IndexDef &index, const QString &ifNotExists)
{
    return QStringLiteral("CREATE %5INDEX %1%2 ON %3 (%4)")
        .arg(ifNotExists, qualified(def, index.name), ident(latin(def.tableName)),
             ident(latin(index.column)),
             index.unique ? QStringLiteral("UNIQUE ") : QString());
}

QStringList tableSql(const TableDef &def, bool ifNotExists)
{
    const QString guard = ifNotExists ? QStringLiteral("IF NOT EXISTS ") : QString();
    QStringList columns;
    for (const FieldDef &f : def.fields)
        columns << ident(latin(f.name)) + QLatin1Char(' ') + columnType(f.type);
    QStringList sql{QStringLiteral("CREATE TABLE %1%2 (%3)")
                        .arg(guard, qualified(def, def.tableName), columns.join(", "))};
    for (const IndexDef &index : def.indexes)
        sql << indexSql(def, index, guard);
    return sql;
}

QString stepText(const schema::Step &step)
{
    if (step.index)
        return QStringLiteral("índice %1 criado na tabela %2")
            .arg(latin(step.index->name), latin(step.table->tableName));
    return QStringLiteral("tabela %1 criada (%2)")
        .arg(latin(step.table->tableName), latin(step.table->fileName));
}

bool writable(const QFileInfo &file)
{
    return file.isWritable() && QFileInfo(file.absolutePath()).isWritable();
}

// A connection of its own, in memory: the files are attached to it.
sqlite3 *openMemory()
{
    return openAttaching();
}

// The upgrade's own connection: a scratch file of the directory as its main
// database, since SQLite commits attached files all together (through a
// super-journal beside the main file) only when the main one is a real file;
// on a connection in memory each file would commit on its own, and a cut
// could leave the version raised with a table not yet made.
constexpr const char *upgradeScratch = "ZendraAtualizacao.tmp";

sqlite3 *openScratch(const QString &directory)
{
    return openAttaching(QDir(directory).filePath(QLatin1String(upgradeScratch)));
}

// One connection with some store files of a directory attached under their
// tables' names. SQLite attaches at most ten files to a connection, so each
// connection takes only the files its work needs.
class StoreFiles
{
public:
    // With make, the connection's main database is the directory's scratch
    // file and the missing files are made; otherwise it is in memory and a
    // missing file is passed over.
    StoreFiles(const QString &directory, const std::vector<const TableDef *> &tables, bool make)
        : m_db(make ? openScratch(directory) : openMemory()),
          m_scratch(make ? QDir(directory).filePath(QLatin1String(upgradeScratch)) : QString())
    {
        const QDir dir(directory);
        for (const TableDef *def : tables) {
            const QFileInfo file(dir.filePath(latin(def->fileName)));
            if (!file.exists() && !make)
                continue;
            QUrl url = QUrl::fromLocalFile(file.absoluteFilePath());
            url.setQuery(!file.exists()   ? QStringLiteral("mode=rwc")
                         : writable(file) ? QStringLiteral("mode=rw")
                                          : QStringLiteral("mode=ro"));
            Statement attach(m_db, QStringLiteral("ATTACH DATABASE ? AS ") +
                                               ident(latin(def->tableName)));
            attach.bind(1, url.toString(QUrl::FullyEncoded));
            const bool made = !file.exists();
            try {
                attach.run();
                if (made)
                    core::giveNewFileItsMode(file.absoluteFilePath());
                // The first read settles a journal left by a cut-short write.
                Statement touch(m_db,
                                        QStringLiteral("SELECT count(*) FROM %1.sqlite_master")
                                            .arg(ident(latin(def->tableName))));
                touch.step();
            } catch (const DataError &e) {
                throw DataError(QStringLiteral("%1: %2").arg(latin(def->fileName), e.message()),
                                e.busy());
            }
            m_attached << latin(def->tableName);
        }
    }
    ~StoreFiles()
    {
        closeAttaching(m_db);
        if (!m_scratch.isEmpty())
            QFile::remove(m_scratch); // it never holds anything
    }
    StoreFiles(const StoreFiles &) = delete;
    StoreFiles &operator=(const StoreFiles &) = delete;

    sqlite3 *db() const { return m_db; }

    int version() const
    {
        const TableDef &def = schema::versao();
        if (!m_attached.contains(latin(def.tableName)))
            return 1;
        Statement exists(m_db, QStringLiteral("SELECT 1 FROM %1.sqlite_master WHERE type "
                                                      "= 'table' AND name = ?")
                                           .arg(ident(latin(def.tableName))));
        exists.bind(1, latin(def.tableName));
        if (!exists.step())
            return 1;
        Statement read(m_db, QStringLiteral("SELECT max(%1) FROM %2")
                                         .arg(ident(latin(def.fields[0].name)),
                                              qualified(def, def.tableName)));
        return read.step() && !read.isNull(0) ? int(read.int64(0)) : 1;
    }

private:
    sqlite3 *m_db = nullptr;
    QString m_scratch;
    QStringList m_attached;
};

// The steps a store of version from lacks, grouped by the table file they
// write, the files in the order of their first step, each file's steps in
// their own order.
struct FileSteps
{
    const TableDef *table;
    std::vector<const schema::Step *> steps;
};

std::vector<FileSteps> missingSteps(int from)
{
    std::vector<FileSteps> files;
    const std::vector<schema::Step> &steps = schema::steps();
    for (std::size_t i = std::size_t(std::max(from, 1) - 1); i < steps.size(); ++i) {
        const schema::Step &step = steps[i];
        auto it = std::find_if(files.begin(), files.end(), [&](const FileSteps &f) {
            return qstrcmp(f.table->fileName, step.table->fileName) == 0;
        });
        if (it == files.end())
            it = files.insert(files.end(), FileSteps{step.table, {}});
        it->steps.push_back(&step);
    }
    return files;
}

void runStep(sqlite3 *db, const schema::Step &step)
{
    const QStringList sql =
        step.index ? QStringList{indexSql(*step.table, *step.index, QStringLiteral("IF NOT EXISTS "))}
                   : tableSql(*step.table, true);
    for (const QString &statement : sql)
        exec(db, statement);
}

void createOne(const QString &path, const TableDef &def)
{
    sqlite3 *db = openMemory();
    QUrl url = QUrl::fromLocalFile(path);
    url.setQuery(QStringLiteral("mode=rwc"));
    try {
        {
            Statement attach(db, QStringLiteral("ATTACH DATABASE ? AS ") +
                                             ident(latin(def.tableName)));
            attach.bind(1, url.toString(QUrl::FullyEncoded));
            attach.run();
        }
        core::giveNewFileItsMode(path);
        Transaction t(db);
        for (const QString &sql : tableSql(def, false))
            exec(db, sql);
        t.commit();
    } catch (const DataError &e) {
        closeAttaching(db);
        throw DataError(QStringLiteral("%1: %2").arg(path, e.message()));
    }
    closeAttaching(db);
}
} // namespace

namespace upgrade {

int filesVersion(const QString &directory)
{
    return StoreFiles(directory, {&schema::versao()}, false).version();
}

void settleFiles(const QString &directory)
{
    // One file at a time: each hot journal is rolled back on its own.
    for (const TableDef *def : schema::storeTables())
        StoreFiles(directory, {def}, false);
}

Outcome upgradeFiles(const QString &directory)
{
    Outcome outcome;
    outcome.from = outcome.to = filesVersion(directory);
    const int latest = schema::latestVersion();
    if (outcome.from >= latest)
        return outcome;
    // One transaction per file, the version raised in the last one. Every
    // step can run again, so a cut between two files leaves the old version
    // and the next opening runs them all once more.
    const TableDef &versao = schema::versao();
    const std::vector<FileSteps> files = missingSteps(outcome.from);
    for (std::size_t f = 0; f < files.size(); ++f) {
        const bool last = f + 1 == files.size();
        std::vector<const TableDef *> attached{files[f].table};
        if (last && files[f].table != &versao)
            attached.push_back(&versao);
        StoreFiles store(directory, attached, true);
        Transaction t(store.db());
        if (last) {
            // Read again under the write lock: another counter may have just done it.
            if (const int now = store.version(); now >= latest) {
                outcome = Outcome{};
                outcome.from = outcome.to = now;
                return outcome;
            }
        }
        for (const schema::Step *step : files[f].steps) {
            runStep(store.db(), *step);
            outcome.done << stepText(*step);
        }
        if (last) {
            for (const QString &sql : tableSql(versao, true))
                exec(store.db(), sql);
            const QString table = qualified(versao, versao.tableName);
            exec(store.db(), QStringLiteral("DELETE FROM ") + table);
            exec(store.db(), QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                         .arg(table, ident(latin(versao.fields[0].name)))
                                         .arg(latest));
        }
        t.commit();
    }
    outcome.to = latest;
    return outcome;
}

} // namespace upgrade

namespace schema {

void createTables(const QString &directory)
{
    const QDir dir(directory);
    if (!dir.exists())
        throw DataError(QStringLiteral("A pasta %1 não existe.").arg(directory));
    const QStringList present = existingStoreFiles(directory);
    if (!present.isEmpty())
        throw DataError(QStringLiteral("Já existe(m) em %1: %2. Nenhum arquivo foi alterado.")
                            .arg(directory, present.join(QStringLiteral(", "))));
    try {
        for (const TableDef *def : all())
            createOne(dir.filePath(latin(def->fileName)), *def);
        upgrade::upgradeFiles(directory);
    } catch (...) {
        // Nothing half-way: remove what this call made.
        for (const TableDef *def : storeTables())
            QFile::remove(dir.filePath(latin(def->fileName)));
        throw;
    }
}

} // namespace schema

} // namespace store
