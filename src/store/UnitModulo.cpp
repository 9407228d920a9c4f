#include "UnitModulo.h"

#include "DatasetError.h"
#include "PgSchema.h"
#include "Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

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
    // Closing neither posts nor abandons: a pending change is lost.
    QryAluguel.close();
    TblAlugFilm1.close();
    TblAlug1.close();
    TblFilme1.close();
    TblSocio1.close();
}

void TDTModulo::setServer(const QString &connection)
{
    m_server = connection.trimmed();
    m_serverChosen = true;
}

void TDTModulo::useFiles()
{
    auto database = std::make_shared<store::Database>(m_directory);
    TblSocio1.setDatabase(database);
    TblFilme1.setDatabase(database);
    TblAlug1.setDatabase(database);
    TblAlugFilm1.setDatabase(database);
    QryAluguel.setDatabase(database);
}

void TDTModulo::useServer()
{
    if (const QString problem = store::pg::Connection::checkConnInfo(m_server); !problem.isEmpty())
        throw store::DataError(problem);
    m_connection = std::make_shared<store::pg::Connection>(m_server);
    TblSocio1.setServer(m_connection);
    TblFilme1.setServer(m_connection);
    TblAlug1.setServer(m_connection);
    TblAlugFilm1.setServer(m_connection);
    QryAluguel.setServer(m_connection);
    // Other counters' committed changes arrive as notifications, without polling.
    m_connection->listen(QString::fromLatin1(store::pg::changeChannel));
    // Connect before the first data set, so the message carries no data set's name.
    m_connection->ensureOpen();
}

void TDTModulo::DataModuleCreate(const QString &directory)
{
    m_directory = directory.isEmpty() ? programDirectory() : directory;
    if (!m_directory.endsWith(QLatin1Char('/')) && !m_directory.endsWith(QDir::separator()))
        m_directory += QLatin1Char('/');
    if (!m_serverChosen) {
        const QSettings ini(m_directory + QStringLiteral("ZendraII.ini"), QSettings::IniFormat);
        // A value with commas (several hosts) reads as a list.
        m_server = ini.value(QStringLiteral("Banco/Servidor")).toStringList().join(QLatin1Char(','));
        m_server = m_server.trimmed();
    }
    store::DataSet *order[] = {&TblSocio1, &TblFilme1, &TblAlug1, &TblAlugFilm1, &QryAluguel};
    try {
        if (m_server.isEmpty())
            useFiles();
        else
            useServer();
        for (store::DataSet *dataSet : order)
            dataSet->open();
    } catch (const store::DataError &e) {
        // The first failure stops the opening; those after it stay closed.
        if (onError)
            onError(e.message());
    }
}
