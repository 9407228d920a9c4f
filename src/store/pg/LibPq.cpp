#define ZENDRA_LIBPQ_TABLE_ONLY
#include "LibPq.h"

#include "store/DatasetError.h"

#include <QLibrary>

namespace store::pg {

namespace {

[[noreturn]] void unavailable()
{
    throw DataError(QStringLiteral(
        "Não foi possível usar o servidor de dados: a biblioteca do PostgreSQL (libpq) não foi "
        "encontrada neste computador. Instale-a (no Debian, o pacote libpq5) ou apague "
        "[Banco] Servidor do ZendraII.ini para usar as tabelas da pasta"));
}

LibPq load()
{
    // Kept loaded for the rest of the program: its functions are in use.
    static QLibrary library;
#ifdef Q_OS_WIN
    library.setFileName(QStringLiteral("libpq"));
#else
    library.setFileNameAndVersion(QStringLiteral("pq"), 5);
#endif
    if (!library.isLoaded() && !library.load())
        unavailable();
    LibPq table;
#define ZENDRA_LIBPQ_RESOLVE(name)                                                           \
    table.name = reinterpret_cast<decltype(table.name)>(library.resolve(#name));             \
    if (!table.name)                                                                         \
        unavailable();
    ZENDRA_LIBPQ_FUNCTIONS(ZENDRA_LIBPQ_RESOLVE)
#undef ZENDRA_LIBPQ_RESOLVE
    return table;
}

} // namespace

const LibPq &libpq()
{
    // A failed load throws out of the initialisation: the next call tries again.
    static const LibPq table = load();
    return table;
}

QString libpqProblem()
{
    try {
        libpq();
        return QString();
    } catch (const DataError &e) {
        return e.message();
    }
}

} // namespace store::pg
