#include "ProgramDir.h"

#include "store/Schema.h"

#include <QDir>
#include <QTest>
#include <sqlite3.h>

namespace {
QString fileOfTable(const QString &table)
{
    for (const store::TableDef *def : store::schema::all())
        if (table == QLatin1String(def->tableName))
            return QString::fromLatin1(def->fileName);
    return table + QStringLiteral(".db");
}

QVariant columnValue(sqlite3_stmt *st, int i)
{
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
        return QVariant::fromValue<qint64>(sqlite3_column_int64(st, i));
    case SQLITE_FLOAT:
        return sqlite3_column_double(st, i);
    case SQLITE_NULL:
        return QVariant();
    default:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)));
    }
}
} // namespace

ProgramDir::ProgramDir()
{
    if (!m_dir.isValid())
        return;
    try {
        store::schema::createTables(path());
        m_ok = true;
    } catch (const std::exception &e) {
        qWarning("ProgramDir: %s", e.what());
    }
}

ProgramDir::~ProgramDir()
{
    if (DTModulo == m_module.get())
        DTModulo = nullptr;
}

QString ProgramDir::path() const
{
    return QDir(m_dir.path()).absolutePath() + QLatin1Char('/');
}

QString ProgramDir::file(const QString &name) const
{
    return path() + name;
}

TDTModulo &ProgramDir::openModule()
{
    if (DTModulo == m_module.get())
        DTModulo = nullptr;
    m_module.reset();
    m_module = std::make_unique<TDTModulo>();
    DTModulo = m_module.get();
    openErrors.clear();
    m_module->onError = [this](const QString &message) { openErrors << message; };
    m_module->DataModuleCreate(path());
    return *m_module;
}

QList<QVariantList> ProgramDir::rows(const QString &table, const QString &orderBy) const
{
    QList<QVariantList> result;
    sqlite3 *db = nullptr;
    const QByteArray name = file(fileOfTable(table)).toUtf8();
    if (sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        qWarning("cannot open %s: %s", name.constData(), sqlite3_errmsg(db));
        sqlite3_close(db);
        return result;
    }
    QString sql = QStringLiteral("SELECT * FROM ") + table;
    if (!orderBy.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + orderBy;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
        qWarning("%s: %s", qPrintable(sql), sqlite3_errmsg(db));
    } else {
        while (sqlite3_step(st) == SQLITE_ROW) {
            QVariantList row;
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                row << columnValue(st, i);
            result << row;
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return result;
}

void ProgramDir::exec(const QString &table, const QString &sql) const
{
    sqlite3 *db = nullptr;
    const QByteArray name = file(fileOfTable(table)).toUtf8();
    sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    char *err = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        QTest::qFail(qPrintable(QStringLiteral("SQLite: %1 (%2)").arg(QString::fromUtf8(err), sql)),
                     __FILE__, __LINE__);
        sqlite3_free(err);
    }
    sqlite3_close(db);
}
