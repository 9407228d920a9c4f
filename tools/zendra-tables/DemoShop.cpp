/*
 * Fills freshly created, empty tables with members, films, rentals, charges and payments, then
 * adds film copies and contacts. One data module does the work: rows go in through its data sets,
 * and its ledger and engine serve the later steps. The order matters, since rentals refer to
 * members and films, and the money step works on rentals already posted. Nothing reads a generated
 * code back; the code counts from 1 in insertion order instead, which holds only while the tables
 * start empty. The choices come from remainders of the loop counters, so the pattern is the same
 * each time and only the dates move with today.
 */
#include "DemoShop.h"

#include "store/Clock.h"
#include "store/CounterStore.h"
#include "store/DatasetError.h"
#include "store/Ledger.h"
#include "store/UnitModulo.h"

namespace {

// Prices, and the rentals paid, left owing, late, and one payment reversed.
void fillDemoMoney(store::money::Ledger &ledger, int rentals)
{
    using store::money::Price;
    // An empty valor means that no price is set, which differs from a price of 0.
    const auto price = [](const char *categoria, std::optional<qint64> valor, int dias,
                          qint64 multa) {
        Price p;
        p.categoria = QString::fromUtf8(categoria);
        p.valor = valor;
        p.dias = dias;
        p.multa = multa;
        return p;
    };
    // Each category is passed as a pair of entries: COMUM has one without a value, with 1 day and
    // no fine, beside one of 400 for 2 days with a fine of 150. The names must match the category
    // texts in the films table below, so a new category there needs a pair here.
    ledger.setPrices({{price("PROMOÇÃO", {}, 1, 0), price("PROMOÇÃO", 250, 2, 100)},
                      {price("COMUM", {}, 1, 0), price("COMUM", 400, 2, 150)},
                      {price("LANÇAMENTO", {}, 1, 0), price("LANÇAMENTO", 690, 1, 300)}});
    const QDate today = store::today();
    // Rentals are addressed as 1 to the count, the numbers they get when appended to an empty
    // table.
    for (qint64 controle = 1; controle <= rentals; ++controle) {
        // The charges are fixed before the balance is asked for, so that the amount paid below
        // rests on them.
        ledger.fixCharges(controle);
        const store::money::Balance b = ledger.owedBy(controle, today);
        if (controle % 3 == 0 || b.owed <= 0)
            continue; // left owing
        // Even rentals pay the exact balance by Pix. Odd ones pay in cash and also pass the next
        // multiple of 1000 strictly above the balance: 690 gives 1000, 1380 gives 2000, and an
        // exact 1000 gives 2000.
        if (controle % 2 == 0)
            ledger.pay({controle, b.owed, QStringLiteral("Pix"), std::nullopt});
        else
            ledger.pay({controle, b.owed, QStringLiteral("Dinheiro"), (b.owed / 1000 + 1) * 1000});
    }
    // A payment taken in the wrong method: reversed, then taken again.
    for (const store::money::Payment &p : ledger.statement(1, today).payments) {
        // Rental 1 is neither a multiple of 3 nor even, so if it owed anything it was paid in cash
        // above. The break limits the loop to the first payment, and a rental without payments is
        // passed over quietly. The second payment repeats the amount of the reversed one.
        ledger.reverse(p.codigo, QStringLiteral("FORMA DE PAGAMENTO ERRADA"));
        ledger.pay({1, p.valor, QStringLiteral("Cartão de débito"), std::nullopt});
        break;
    }
}

struct Member
{
    // The rows below are filled in by position, so this order must match theirs. The texts are
    // UTF-8 and the birth date is year-month-day.
    const char *name, *birth, *cpf, *street, *city, *state, *cep;
};

// The rentals pick members by position in this array, so reordering it changes who rents what. The
// contacts count on the same order, with the first row as member 1.
const Member members[] = {
    {"ANA PAULA FERREIRA", "1985-03-12", "123.456.789-09", "RUA DAS FLORES, 120", "CAMPINAS", "SP",
     "13010-050"},
    {"BRUNO CARVALHO LIMA", "1990-07-25", "234.567.890-10", "AV. BRASIL, 1500", "CAMPINAS", "SP",
     "13020-100"},
    {"CARLA MENDES SOUZA", "1978-11-02", "345.678.901-21", "RUA SÃO JOÃO, 45", "VALINHOS", "SP",
     "13270-000"},
    {"DANIEL ROCHA ALVES", "2001-01-30", "456.789.012-32", "RUA DO COMÉRCIO, 9", "CAMPINAS", "SP",
     "13015-200"},
    {"EDUARDA MARTINS", "1995-05-18", "567.890.123-43", "TRAVESSA DA PAZ, 77", "SUMARÉ", "SP",
     "13170-010"},
    {"FÁBIO GONÇALVES", "1982-09-09", "678.901.234-54", "RUA XV DE NOVEMBRO, 300", "CAMPINAS", "SP",
     "13013-000"},
    {"GABRIELA PIRES", "1999-12-24", "789.012.345-65", "AV. DAS AMOREIRAS, 2100", "CAMPINAS", "SP",
     "13036-225"},
    {"HENRIQUE BATISTA", "1970-04-03", "890.123.456-76", "RUA BARÃO DE JAGUARA, 850", "CAMPINAS",
     "SP", "13015-002"},
    {"ISABELA NUNES", "1988-06-15", "901.234.567-87", "RUA DOS INDIOS, 33", "HORTOLÂNDIA", "SP",
     "13184-000"},
    {"JOÃO VITOR RIBEIRO", "2003-08-21", "012.345.678-98", "RUA JOSÉ PAULINO, 1200", "CAMPINAS",
     "SP", "13013-001"},
    {"KARINA AZEVEDO", "1993-02-11", "111.222.333-44", "AV. NORTE-SUL, 500", "CAMPINAS", "SP",
     "13073-000"},
    {"LUCAS MOREIRA", "1986-10-07", "222.333.444-55", "RUA CULTO À CIÊNCIA, 14", "CAMPINAS", "SP",
     "13020-060"},
    {"MARIANA TEIXEIRA", "1991-03-28", "333.444.555-66", "RUA MARECHAL DEODORO, 60", "PAULÍNIA",
     "SP", "13140-000"},
    {"NATÁLIA CASTRO", "1984-01-19", "444.555.666-77", "RUA DR. QUIRINO, 1010", "CAMPINAS", "SP",
     "13015-081"},
    {"OTÁVIO FREITAS", "1975-07-04", "555.666.777-88", "AV. JOHN BOYD DUNLOP, 3900", "CAMPINAS",
     "SP", "13060-000"},
    {"PAULA REGINA DIAS", "1997-09-30", "666.777.888-99", "RUA ITU, 250", "INDAIATUBA", "SP",
     "13330-000"},
    {"RAFAEL CORREIA", "1989-11-11", "777.888.999-00", "RUA SACRAMENTO, 410", "CAMPINAS", "SP",
     "13010-210"},
    {"SABRINA LOPES", "2000-05-05", "888.999.000-11", "RUA ORLANDO CARPINO, 71", "VINHEDO", "SP",
     "13280-000"},
    {"TIAGO BARBOSA", "1980-12-01", "999.000.111-22", "AV. ANDRADE NEVES, 700", "CAMPINAS", "SP",
     "13013-160"},
    {"VANESSA MONTEIRO", "1994-04-22", "101.202.303-40", "RUA CONCEIÇÃO, 88", "CAMPINAS", "SP",
     "13010-050"},
    {"WAGNER SIQUEIRA", "1972-08-16", "202.303.404-51", "RUA BOAVENTURA, 19", "SUMARÉ", "SP",
     "13171-000"},
    {"YASMIN CARDOSO", "2002-06-09", "303.404.505-62", "AV. FRANCISCO GLICÉRIO, 1400", "CAMPINAS",
     "SP", "13012-100"},
    {"ZECA ANTUNES", "1968-02-27", "404.505.606-73", "RUA REGENTE FEIJÓ, 1111", "CAMPINAS", "SP",
     "13013-050"},
    {"BEATRIZ OLIVEIRA", "1996-10-13", "505.606.707-84", "RUA LUZITANA, 505", "CAMPINAS", "SP",
     "13015-121"},
};

struct Film
{
    // Also filled in by position. The release date is year-month-day and the duration is hours and
    // minutes.
    const char *title, *release, *duration, *distributor, *category, *genre;
};

// A film's code is taken to be its position plus 1, so the first row is film 1. The rental lines
// depend on that.
const Film films[] = {
    {"O ÚLTIMO GUARDIÃO", "1998-06-10", "01:52", "LUZ FILMES", "COMUM", "AÇÃO"},
    {"ILHA DAS TORMENTAS", "2001-03-02", "02:05", "HORIZONTE VÍDEO", "COMUM", "AVENTURA"},
    {"A VIZINHA DO 302", "2003-09-19", "01:34", "PRIMA DISTRIBUIDORA", "PROMOÇÃO", "COMÉDIA"},
    {"CARTAS DE INVERNO", "1999-11-26", "01:58", "LUZ FILMES", "COMUM", "DRAMA"},
    {"ENCONTRO EM LISBOA", "2002-02-14", "01:47", "HORIZONTE VÍDEO", "COMUM", "ROMANCE"},
    {"A CASA DO FIM DA RUA", "2000-10-31", "01:39", "NOITE ESCURA", "PROMOÇÃO", "TERROR"},
    {"RESGATE NA FRONTEIRA", "2004-01-09", "01:55", "PRIMA DISTRIBUIDORA", "LANÇAMENTO", "AÇÃO"},
    {"TESOURO DO CAPITÃO", "1997-07-04", "02:12", "LUZ FILMES", "PROMOÇÃO", "AVENTURA"},
    {"PAPAI EM APUROS", "2003-12-05", "01:29", "HORIZONTE VÍDEO", "COMUM", "COMÉDIA"},
    {"O PESO DA CULPA", "2004-02-20", "02:01", "PRIMA DISTRIBUIDORA", "LANÇAMENTO", "DRAMA"},
    {"VERÃO EM PARATY", "2001-12-21", "01:41", "LUZ FILMES", "COMUM", "ROMANCE"},
    {"SUSSURROS NO PORÃO", "2002-10-25", "01:36", "NOITE ESCURA", "COMUM", "TERROR"},
    {"MISSÃO MADRUGADA", "2004-03-12", "01:49", "HORIZONTE VÍDEO", "LANÇAMENTO", "AÇÃO"},
    {"A TRILHA PERDIDA", "1996-05-17", "01:57", "PRIMA DISTRIBUIDORA", "PROMOÇÃO", "AVENTURA"},
    {"CASAMENTO ATRAPALHADO", "2002-06-07", "01:38", "LUZ FILMES", "COMUM", "COMÉDIA"},
    {"MEMÓRIAS DE UM PESCADOR", "2000-04-14", "02:08", "HORIZONTE VÍDEO", "COMUM", "DRAMA"},
    {"AMOR DE CARNAVAL", "2003-02-28", "01:44", "PRIMA DISTRIBUIDORA", "COMUM", "ROMANCE"},
    {"O CHAMADO DA MATA", "2004-04-02", "01:42", "NOITE ESCURA", "LANÇAMENTO", "TERROR"},
    {"CORRIDA CONTRA O TEMPO", "1999-08-13", "01:51", "LUZ FILMES", "PROMOÇÃO", "AÇÃO"},
    {"VIAGEM AO CENTRO DO MAR", "1998-12-18", "02:03", "HORIZONTE VÍDEO", "COMUM", "AVENTURA"},
    {"TIO PATINHAS DO SUBÚRBIO", "2001-07-20", "01:31", "PRIMA DISTRIBUIDORA", "PROMOÇÃO",
     "COMÉDIA"},
    {"SILÊNCIO NA ESTAÇÃO", "2003-05-09", "01:59", "LUZ FILMES", "COMUM", "DRAMA"},
    {"DUAS VIDAS, UM DESTINO", "2004-05-14", "01:53", "HORIZONTE VÍDEO", "LANÇAMENTO", "ROMANCE"},
    {"NOITE SEM LUA", "1997-10-31", "01:33", "NOITE ESCURA", "PROMOÇÃO", "TERROR"},
    {"O FAROL", "2002-08-30", "01:46", "PRIMA DISTRIBUIDORA", "COMUM", "DRAMA"},
    {"CAÇADORES DE NUVENS", "2004-06-18", "01:48", "LUZ FILMES", "LANÇAMENTO", "AVENTURA"},
    {"CONFUSÃO NO CONDOMÍNIO", "2003-08-08", "01:35", "HORIZONTE VÍDEO", "COMUM", "COMÉDIA"},
    {"O SEGREDO DA TORRE", "2000-09-22", "01:54", "PRIMA DISTRIBUIDORA", "COMUM", "AÇÃO"},
    {"CORAÇÕES EM FUGA", "1999-06-12", "01:43", "LUZ FILMES", "PROMOÇÃO", "ROMANCE"},
    {"A MALDIÇÃO DO LAGO", "2001-10-26", "01:37", "NOITE ESCURA", "COMUM", "TERROR"},
};

// Text that is not a valid ISO date yields a null QDate, with no error raised.
QDate isoDate(const char *text)
{
    return QDate::fromString(QString::fromLatin1(text), Qt::ISODate);
}

// Copies per film (a few with more than one) and the members' phones and
// e-mails, so that the shelf and the late list have something to show.
void fillDemoCounter(store::CounterStore &counter, int members, int films)
{
    // The parameters are counts and hide the arrays of the same names. Films whose code is a
    // multiple of 3 are not touched; the others get 2 or 3 copies, for example 2 for film 1 and 3
    // for film 2.
    for (qint64 film = 1; film <= films; ++film)
        if (film % 3 != 0)
            counter.setCopies(film, 1 + film % 3);
    for (qint64 member = 1; member <= members; ++member) {
        store::Contact contact;
        // Member 1 gets (19) 98137-1211. The remainder keeps the second group between 1000 and
        // 9999; the first keeps its four digits up to member 51, well beyond the 24 here.
        contact.phone = QStringLiteral("(19) 9%1-%2")
                            .arg(8100 + member * 37, 4, 10, QLatin1Char('0'))
                            .arg(1000 + member * 211 % 9000, 4, 10, QLatin1Char('0'));
        // Odd members have only a phone, so both kinds of contact appear.
        if (member % 2 == 0)
            contact.email = QStringLiteral("socio%1@exemplo.com.br").arg(member);
        counter.setContact(member, contact);
    }
}

void setText(store::Field *field, const char *value)
{
    field->setValue(QString::fromUtf8(value));
}

} // namespace

// The tables must already exist and be empty. A failure to open them is thrown as store::DataError
// for the caller to report.
void fillDemoShop(const QString &directory, const QString &server)
{
    // Written through the program's own data sets, so the sample obeys its rules.
    TDTModulo module;
    QString failure;
    // The callback and the server both have to be set before DataModuleCreate, which opens the
    // tables and reports trouble only through onError.
    module.onError = [&failure](const QString &message) { failure = message; };
    if (!server.isEmpty())
        module.setServer(server);
    module.DataModuleCreate(directory);
    if (!failure.isEmpty())
        throw store::DataError(failure);

    for (const Member &m : members) {
        // A record is built between append and post: the fields are set on the new row and post
        // stores it.
        module.TblSocio1.append();
        setText(module.TblSocio1Nome, m.name);
        module.TblSocio1Data->setAsDate(isoDate(m.birth));
        setText(module.TblSocio1CPF, m.cpf);
        setText(module.TblSocio1Endereco, m.street);
        setText(module.TblSocio1Cidade, m.city);
        setText(module.TblSocio1Estado, m.state);
        setText(module.TblSocio1Cep, m.cep);
        module.TblSocio1.post();
    }
    for (const Film &f : films) {
        module.TblFilme1.append();
        setText(module.TblFilme1Titulo, f.title);
        module.TblFilme1Data->setAsDate(isoDate(f.release));
        setText(module.TblFilme1Duracao, f.duration);
        setText(module.TblFilme1Distribuidora, f.distributor);
        setText(module.TblFilme1Categoria, f.category);
        setText(module.TblFilme1Genero, f.genre);
        module.TblFilme1.post();
    }

    // Rentals over the last weeks: returned, open and overdue.
    const QDate today = store::today();
    const int memberCount = int(std::size(members));
    const int filmCount = int(std::size(films));
    for (int i = 0; i < 18; ++i) {
        // One rental every two days: the first went out 40 days ago and the last, i = 17, 6 days
        // ago.
        const QDate rented = today.addDays(-(40 - i * 2));
        module.TblAlug1.append();
        // 7 and 24 share no factor, so the 18 rentals go to 18 different members. Changing the
        // size of the table can bring repeats.
        setText(module.TblAlug1Socio, members[(i * 7) % memberCount].name);
        module.TblAlug1Data->setAsDate(rented);
        // Every third rental is due after two days, the others after one.
        module.TblAlug1DataPrev->setAsDate(rented.addDays(i % 3 == 0 ? 2 : 1));
        // Of the first twelve, i = 3, 7 and 11 stay open; with the last six that makes nine open
        // and nine returned.
        const bool returned = i < 12 && i % 4 != 3; // the rest stay open, some overdue
        // Even rentals come back after one day and odd ones after two. So i = 1 and i = 5, due
        // after one day, are returned a day late, while i = 9 had two days and is on time.
        if (returned)
            module.TblAlug1DataDevol->setAsDate(rented.addDays(1 + i % 2));
        // Posted before its films are added: the lines below set only a code and a title, so the
        // rental they belong to has to come from the current row.
        module.TblAlug1.post();
        const int filmsInRental = 1 + i % 3;
        for (int k = 0; k < filmsInRental; ++k) {
            // The steps of 3 keep the films within a rental distinct. For i = 5 the positions are
            // 25, 28 and 31, which wraps to 1, so the codes stored are 26, 29 and 2.
            const Film &film = films[(i * 5 + k * 3) % filmCount];
            module.TblAlugFilm1.append();
            module.TblAlugFilm1CodFil->setAsInteger((i * 5 + k * 3) % filmCount + 1);
            module.TblAlugFilm1TituFil->setValue(QString::fromUtf8(film.title));
            module.TblAlugFilm1.post();
        }
    }
    // The 18 is the bound of the rental loop above, and the two must change together.
    fillDemoMoney(module.ledger(), 18);
    // Uses the module's own engine, so the copies and contacts land in the same store, folder or
    // server, as the rows above.
    store::CounterStore counter(*module.TblAlug1.engine());
    fillDemoCounter(counter, memberCount, filmCount);
}
