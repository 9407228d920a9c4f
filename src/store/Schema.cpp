#include "Schema.h"

#include "DatasetError.h"
#include "Sqlite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace store::schema {

namespace {
constexpr const char *dateMask = "00/00/0000;1;_";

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

QStringList indexStatements(const TableDef &def)
{
    QStringList statements;
    for (const IndexDef &index : def.indexes)
        statements << QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                          .arg(sqlite::ident(QString::fromLatin1(index.name)),
                               sqlite::ident(QString::fromLatin1(def.tableName)),
                               sqlite::ident(QString::fromLatin1(index.column)));
    return statements;
}

void createOne(const QString &path, const TableDef &def)
{
    sqlite3 *db = nullptr;
    const QByteArray name = path.toUtf8();
    if (sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        const QString message = db ? sqlite::errorText(db) : QStringLiteral("memória insuficiente");
        sqlite3_close(db);
        throw DataError(QStringLiteral("%1: %2").arg(path, message));
    }
    try {
        QStringList columns;
        for (const FieldDef &f : def.fields)
            columns << sqlite::ident(QString::fromLatin1(f.name)) + QLatin1Char(' ') +
                           columnType(f.type);
        sqlite::exec(db, QStringLiteral("BEGIN"));
        sqlite::exec(db, QStringLiteral("CREATE TABLE %1 (%2)")
                             .arg(sqlite::ident(QString::fromLatin1(def.tableName)),
                                  columns.join(QStringLiteral(", "))));
        for (const QString &sql : indexStatements(def))
            sqlite::exec(db, sql);
        sqlite::exec(db, QStringLiteral("COMMIT"));
    } catch (const DataError &e) {
        sqlite3_close(db);
        throw DataError(QStringLiteral("%1: %2").arg(path, e.message()));
    }
    sqlite3_close(db);
}
} // namespace

const TableDef &socio()
{
    static const TableDef def{"TblSocio",
                              "TblSocio.db",
                              {{"Codigo", FieldType::AutoInc},
                               {"Nome", FieldType::Text, 40},
                               {"Data", FieldType::Date, 0, dateMask},
                               {"CPF", FieldType::Text, 14, "000.000.000-00;1;_"},
                               {"Endereco", FieldType::Text, 40},
                               {"Cidade", FieldType::Text, 30},
                               {"Estado", FieldType::Text, 2},
                               {"Cep", FieldType::Text, 9, "00000-000;1;_"}},
                              "Codigo",
                              // The rental editor finds members by name on every rental move.
                              {{"SocioNome", "Nome", false}}};
    return def;
}

const TableDef &filme()
{
    static const TableDef def{"TblFilme",
                              "TblFilme.db",
                              {{"Codigo", FieldType::AutoInc},
                               {"Titulo", FieldType::Text, 40},
                               {"Data", FieldType::Date, 0, dateMask},
                               {"Duracao", FieldType::Text, 5, "00:00;1;_"},
                               {"Distribuidora", FieldType::Text, 30},
                               {"Categoria", FieldType::Text, 30},
                               {"Genero", FieldType::Text, 30}},
                              "Codigo",
                              {}};
    return def;
}

const TableDef &alug()
{
    static const TableDef def{"TblAlug",
                              "TblAlug.db",
                              {{"Controle", FieldType::AutoInc},
                               {"Socio", FieldType::Text, 40},
                               {"Data", FieldType::Date, 0, dateMask},
                               {"DataPrev", FieldType::Date, 0, dateMask},
                               {"DataDevol", FieldType::Date, 0, dateMask}},
                              "Controle",
                              {}};
    return def;
}

const TableDef &alugFilme()
{
    static const TableDef def{"TblAlugFilme",
                              "TblAlugFilme.DB",
                              {{"Cont", FieldType::AutoInc},
                               {"Controle", FieldType::Integer},
                               {"CodFil", FieldType::Integer},
                               {"TituFil", FieldType::Text, 40}},
                              "Controle",
                              {{"Controle", "Controle", true}}};
    return def;
}

const std::vector<const TableDef *> &all()
{
    static const std::vector<const TableDef *> tables{&socio(), &filme(), &alug(), &alugFilme()};
    return tables;
}

const char *const rentalQuerySql = "select *from TblAlug";

const std::vector<FieldDef> &rentalQueryFields()
{
    static const std::vector<FieldDef> fields{{"Controle", FieldType::Integer},
                                              {"Socio", FieldType::Text, 40},
                                              {"Data", FieldType::Date, 0, dateMask},
                                              {"DataPrev", FieldType::Date, 0, dateMask},
                                              {"DataDevol", FieldType::Date, 0, dateMask}};
    return fields;
}

QStringList existingTableFiles(const QString &directory)
{
    QStringList present;
    const QDir dir(directory);
    for (const TableDef *def : all())
        if (QFileInfo::exists(dir.filePath(QString::fromLatin1(def->fileName))))
            present << QString::fromLatin1(def->fileName);
    return present;
}

void createTables(const QString &directory)
{
    const QDir dir(directory);
    if (!dir.exists())
        throw DataError(QStringLiteral("A pasta %1 não existe.").arg(directory));
    const QStringList present = existingTableFiles(directory);
    if (!present.isEmpty())
        throw DataError(QStringLiteral("Já existe(m) em %1: %2. Nenhum arquivo foi alterado.")
                            .arg(directory, present.join(QStringLiteral(", "))));
    QStringList made;
    try {
        for (const TableDef *def : all()) {
            const QString path = dir.filePath(QString::fromLatin1(def->fileName));
            made << path;
            createOne(path, *def);
        }
    } catch (...) {
        // Nothing half-way: remove what this call made.
        for (const QString &path : made)
            QFile::remove(path);
        throw;
    }
}

} // namespace store::schema
