#include "UnitModulo.h"

#include "DataWatch.h"
#include "DatasetError.h"
#include "EngineFactory.h"
#include "Ledger.h"
#include "LiveWait.h"
#include "LockWait.h"
#include "Schema.h"
#include "Upgrade.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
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

// A persistent field from its data set and name, the member named after both.
#define FIELD(set, name) set##name(&set.fieldByName(QStringLiteral(#name)))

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
      DtsQryAlug(QStringLiteral("DtsQryAlug"), &QryAluguel), FIELD(TblSocio1, Codigo),
      FIELD(TblSocio1, Nome), FIELD(TblSocio1, Data), FIELD(TblSocio1, CPF),
      FIELD(TblSocio1, Endereco), FIELD(TblSocio1, Cidade), FIELD(TblSocio1, Estado),
      FIELD(TblSocio1, Cep), FIELD(TblFilme1, Codigo), FIELD(TblFilme1, Titulo),
      FIELD(TblFilme1, Data), FIELD(TblFilme1, Duracao), FIELD(TblFilme1, Distribuidora),
      FIELD(TblFilme1, Categoria), FIELD(TblFilme1, Genero), FIELD(TblAlug1, Controle),
      FIELD(TblAlug1, Socio), FIELD(TblAlug1, Data), FIELD(TblAlug1, DataPrev),
      FIELD(TblAlug1, DataDevol), FIELD(TblAlugFilm1, Cont), FIELD(TblAlugFilm1, Controle),
      FIELD(TblAlugFilm1, CodFil), FIELD(TblAlugFilm1, TituFil), FIELD(QryAluguel, Controle),
      FIELD(QryAluguel, Socio), FIELD(QryAluguel, Data), FIELD(QryAluguel, DataPrev),
      FIELD(QryAluguel, DataDevol)
{
    m_sets = {&TblSocio1, &TblFilme1, &TblAlug1, &TblAlugFilm1, &QryAluguel};
    TblAlugFilm1.setMaster(&TblAlug1, QStringLiteral("Controle"), QStringLiteral("Controle"));
}
#undef FIELD

TDTModulo::~TDTModulo()
{
    m_ledger.reset();
    // Closing neither posts nor abandons: a pending change is lost.
    for (auto it = m_sets.rbegin(); it != m_sets.rend(); ++it)
        (*it)->close();
}

store::money::Ledger &TDTModulo::ledger()
{
    if (!m_ledger) {
        // Before the opening: the program's folder, as the opening would take it.
        const store::EnginePtr engine =
            m_engine ? m_engine : store::openEngine(programDirectory(), m_server);
        m_ledger = engine->openLedger();
    }
    return *m_ledger;
}

void TDTModulo::addTable(store::Table &table)
{
    m_sets.push_back(&table);
}

bool TDTModulo::wanted(const store::DataSet *set) const
{
    return m_only.empty() || std::find(m_only.begin(), m_only.end(), set) != m_only.end();
}

std::unique_ptr<store::DataWatch> TDTModulo::watch()
{
    // Each tick of the timer looks (see DataWatch::intervalMs).
    return std::make_unique<store::DataWatch>([this] { refresh(true); },
                                              [this] {
                                                  reopenClosed();
                                                  refresh(true);
                                              });
}

QStringList TDTModulo::tableFiles() const
{
    return m_engine ? m_engine->tableFiles() : QStringList();
}

// The store's engine, made once and handed to every data set.
void TDTModulo::makeEngine()
{
    m_engine = store::openEngine(m_directory, m_server);
    for (store::DataSet *set : m_sets) {
        if (auto *table = dynamic_cast<store::Table *>(set))
            table->setEngine(m_engine);
        else if (auto *query = dynamic_cast<store::Query *>(set))
            query->setEngine(m_engine);
    }
}

void TDTModulo::followStore()
{
    store::Engine::Followers followers;
    followers.notice = [this](const QString &text) {
        if (onNotice)
            onNotice(text);
    };
    // Another counter's change shows at once, not at the next look.
    followers.othersChanged = [this] { refresh(true); };
    // Whatever changed while the link was down was never announced: everything
    // is looked at again (and what could not open is opened).
    followers.linkBack = [this] {
        reopenClosed();
        refresh(true);
    };
    m_engine->follow(std::move(followers));
    // Reached before the first data set, so a failure carries no data set's name.
    m_engine->reach();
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
    try {
        makeEngine();
        followStore();
        bringUpToDate();
        openAll(false);
    } catch (const store::DataError &e) {
        // A server down or refusing now is tried again when a window shows;
        // a setting that cannot be used is not.
        if (onError)
            onError(e.message());
    }
}

void TDTModulo::openOne(store::DataSet &set, bool quiet, bool &told)
{
    if (quiet) {
        // A retry never keeps a window waiting on a lock.
        const auto scope = m_engine ? m_engine->waitScope(store::Wait::Never) : nullptr;
        set.open();
        return;
    }
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        try {
            set.open();
            return;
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

void TDTModulo::openAll(bool quiet)
{
    bool told = false;
    auto waitEnded = [&] {
        if (told && onWaiting)
            onWaiting(QString());
        told = false;
    };
    try {
        for (std::size_t i = 0; i < firstSets; ++i)
            if (!m_sets[i]->active() && wanted(m_sets[i]))
                openOne(*m_sets[i], quiet, told);
    } catch (const store::DataError &e) {
        // The first failure stops the opening; those after it stay closed.
        waitEnded();
        if (!quiet && onError)
            onError(e.message());
        return;
    }
    // Beyond the five, a failure is the data set's own, told once.
    for (std::size_t i = firstSets; i < m_sets.size(); ++i) {
        store::DataSet *set = m_sets[i];
        if (set->active() || !wanted(set))
            continue;
        try {
            openOne(*set, quiet, told);
        } catch (const store::DataError &e) {
            const bool reported = std::find(m_extraReported.begin(), m_extraReported.end(), set) !=
                                  m_extraReported.end();
            if (quiet || reported)
                continue;
            m_extraReported.push_back(set);
            if (onError)
                onError(e.message());
        }
    }
    waitEnded();
}

void TDTModulo::bringUpToDate()
{
    if (m_versionChecked || !m_engine)
        return;
    try {
        bringStoreUpToDate(*m_engine);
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

void TDTModulo::bringStoreUpToDate(store::Engine &engine)
{
    // Without the four tables there is nothing to upgrade; the opening says what is missing.
    if (!engine.hasFirstFour())
        return;
    const int version = engine.schemaVersion();
    if (version > store::schema::latestVersion()) {
        m_newerStore = true;
        engine.setReadOnly();
        if (onError)
            onError(store::upgrade::newerStoreMessage(version, true));
        return;
    }
    if (version == store::schema::latestVersion())
        return;
    if (engine.copiesBeforeUpgrade()) {
        // The files are copied first; without a way to copy them they stay as they are.
        if (!copyBeforeUpgrade)
            return;
        engine.settle();
        if (const QString problem = copyBeforeUpgrade(); !problem.isEmpty())
            throw store::DataError(problem);
    }
    engine.upgrade();
}

void TDTModulo::reopenClosed()
{
    // The waiting window shows, or an answer of the server is awaited:
    // nothing is opened under a post; looked at after it.
    if (store::lockWaitInProgress() || store::LiveWait::active())
        return;
    if (!m_engine)
        return;
    // One attempt at the link for all five, not one per data set; still
    // down, the closed data sets say so when used.
    if (!m_engine->linkUp())
        return;
    // An upgrade not made yet (the store out of reach at start-up, or being
    // upgraded by another counter) comes before the tables open; one that
    // copies the files first waits for the next start instead.
    if (!m_versionChecked && !m_engine->copiesBeforeUpgrade())
        bringUpToDate();
    openAll(true);
}

void TDTModulo::refresh(bool now)
{
    // A post waiting for another counter's lock, or for the server's
    // answer, lets the windows paint; no data set is touched until it ends.
    if (store::lockWaitInProgress() || store::LiveWait::active())
        return;
    if (m_engine)
        m_engine->relinkInBackground(); // a server down comes back by itself
    for (store::DataSet *set : m_sets)
        set->refreshIfChanged(now);
}
