/*
 * Describes the store's tables, columns and indexes as constant data, and derives from it the
 * schema version, the list of table files and the tables that an SQL text names. Each table is a
 * function-local static returned by reference, built on the first call, so its address stays the
 * same and tables are compared by address. all() and steps() are the two sources: storeTables()
 * joins them and latestVersion() counts the steps. A table added as a step therefore reaches the
 * file checks and the SQL look-up with no further edit.
 */
#include "Schema.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cctype>

namespace store::schema {

namespace {
// Shared by the Date columns of members, films, rentals and the rental query, so that they keep
// one format.
constexpr const char *dateMask = "00/00/0000;1;_";

} // namespace

const TableDef &socio()
{
    // SocioNome is not marked required, so a file without it still opens. The index on CPF is not
    // listed here because it comes with step 7.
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
    // Socio holds the member's name, with the same width as Nome, and not a Codigo. A member whose
    // name changes keeps the old rentals only if these rows are changed too.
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
    // Cont identifies the row, but the order is by Controle, which repeats for the films of one
    // rental. The index on it is the one index here marked required. The file's extension is in
    // capitals and must stay so where file names are case-sensitive, since presentFiles() looks
    // for exactly this name.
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
    // New tables do not belong here: a store of version 1 would lack them, and isFirstFour() would
    // count them among those it cannot open without. They go into steps().
    static const std::vector<const TableDef *> tables{&socio(), &filme(), &alug(), &alugFilme()};
    return tables;
}

const TableDef &preco()
{
    // The unique index refuses a second row for the same category, so a look-up by Categoria finds
    // one price or none.
    static const TableDef def{"TblPreco",
                              "TblPreco.db",
                              {{"Categoria", FieldType::Text, 30},
                               {"Valor", FieldType::Integer},
                               {"Dias", FieldType::Integer},
                               {"Multa", FieldType::Integer}},
                              "Categoria",
                              {{"PrecoCategoria", "Categoria", false, false, true}}};
    return def;
}

const TableDef &cobranca()
{
    // Cont is a plain Integer because it repeats the Cont of the TblAlugFilme row; the writer
    // supplies it and the engine does not number it. Categoria, Valor and Multa are columns of the
    // charge itself, so a later edit of TblPreco leaves existing charges as they were.
    static const TableDef def{"TblCobranca",
                              "TblCobranca.db",
                              {{"Cont", FieldType::Integer},
                               {"Controle", FieldType::Integer},
                               {"Categoria", FieldType::Text, 30},
                               {"Valor", FieldType::Integer},
                               {"Multa", FieldType::Integer}},
                              "Cont",
                              // One charge per rental-film row, found by rental.
                              {{"CobrancaCont", "Cont", false, false, true},
                               {"CobrancaControle", "Controle", false}}};
    return def;
}

const TableDef &pagamento()
{
    // Estorna can be unique although ordinary payments reverse nothing: SQL unique indexes accept
    // many nulls, so those rows must hold null there. A filler such as 0 would be refused from the
    // second payment on.
    static const TableDef def{"TblPagamento",
                              "TblPagamento.db",
                              {{"Codigo", FieldType::AutoInc},
                               {"Controle", FieldType::Integer},
                               {"Momento", FieldType::Text, 19},
                               {"Valor", FieldType::Integer},
                               {"Forma", FieldType::Text, 20},
                               {"Refere", FieldType::Text, 10},
                               {"Recebido", FieldType::Integer},
                               {"Troco", FieldType::Integer},
                               {"Estorna", FieldType::Integer},
                               {"Motivo", FieldType::Text, 60}},
                              "Codigo",
                              {{"PagamentoControle", "Controle", false},
                               {"PagamentoMomento", "Momento", false},
                               // A payment is reversed at most once.
                               {"PagamentoEstorna", "Estorna", false, false, true}}};
    return def;
}

const std::vector<const TableDef *> &money()
{
    // This list only groups the three tables. What makes them part of a store is their own entries
    // in steps(), so a table added here alone would not appear in storeTables().
    static const std::vector<const TableDef *> tables{&preco(), &cobranca(), &pagamento()};
    return tables;
}

const char *const rentalQuerySql = "select *from \"TblAlug\"";

const std::vector<FieldDef> &rentalQueryFields()
{
    // The query selects *, so these follow the column order of alug() and must change with it.
    // Controle is Integer here and AutoInc there, as a result column is read and not numbered.
    static const std::vector<FieldDef> fields{{"Controle", FieldType::Integer},
                                              {"Socio", FieldType::Text, 40},
                                              {"Data", FieldType::Date, 0, dateMask},
                                              {"DataPrev", FieldType::Date, 0, dateMask},
                                              {"DataDevol", FieldType::Date, 0, dateMask}};
    return fields;
}

const TableDef &versao()
{
    static const TableDef def{
        "TblVersao", "TblVersao.db", {{"Versao", FieldType::Integer}}, "Versao", {}};
    return def;
}

const TableDef &copias()
{
    // CodFil takes the film's own code, so it is an Integer the writer fills in and not a number
    // the engine gives out.
    static const TableDef def{"TblCopias",
                              "TblCopias.db",
                              {{"CodFil", FieldType::Integer}, {"Copias", FieldType::Integer}},
                              "CodFil",
                              {{"CopiasCodFil", "CodFil", false}}};
    return def;
}

const TableDef &contato()
{
    static const TableDef def{"TblContato",
                              "TblContato.db",
                              {{"Codigo", FieldType::Integer},
                               {"Telefone", FieldType::Text, 20},
                               {"Email", FieldType::Text, 60}},
                              "Codigo",
                              {{"ContatoCodigo", "Codigo", false}}};
    return def;
}

namespace {
// The counter counts a film's copies out and a member's open rentals at
// every scan, and finds members by CPF.
const IndexDef alugFilmeCodFil{"AlugFilmeCodFil", "CodFil", false};
// These stand outside the tables' own index lists because each is added by a step. A Step keeps a
// pointer to its index, so they need to live as long as the program.
const IndexDef alugSocio{"AlugSocio", "Socio", false};
const IndexDef socioCpf{"SocioCPF", "CPF", false};
// The panel counts rentals by their date.
const IndexDef alugData{"AlugData", "Data", false};
} // namespace

const TableDef &busca()
{
    // Bytewise comparison keeps keys with the same beginning next to each other whatever the
    // locale, which lets a "begins with" search run as one range of Chave. The leading tag digit
    // keeps the two searches in separate ranges.
    static const TableDef def{"TblBusca",
                              "TblBusca.db",
                              {{"Linha", FieldType::AutoInc},
                               {"Texto", FieldType::Text, 40},
                               {"Chave", FieldType::Text, 200}},
                              "Linha",
                              {{"BuscaChave", "Chave", false, true}}};
    return def;
}

const TableDef &mudanca()
{
    // The index on Antes is not unique because one write can touch several keys, and its rows then
    // share the same counter value.
    static const TableDef def{"TblMudanca",
                              "TblMudanca.db",
                              {{"Nota", FieldType::AutoInc},
                               {"Tabela", FieldType::Text, 20},
                               {"Antes", FieldType::Integer},
                               {"Chave", FieldType::Integer}},
                              "Nota",
                              {{"MudancaAntes", "Antes", false}}};
    return def;
}

const std::vector<FoldedSearch> &foldedSearches()
{
    // The rental editor's member look-up (case only) and the film picker (case and accents).
    static const std::vector<FoldedSearch> list{{&socio(), "Nome", false, 0},
                                                {&filme(), "Titulo", true, 1}};
    return list;
}

const std::vector<Step> &steps()
{
    // Append only: a step's place is the version it makes.
    static const std::vector<Step> list{
        {&versao()}, // 2: the version table itself
        {&copias()},                      // 3: copies per film
        {&contato()},                     // 4: members' phone and e-mail
        {&alugFilme(), &alugFilmeCodFil}, // 5: a film's rental rows by its code
        {&alug(), &alugSocio},            // 6: a member's rentals by name
        {&socio(), &socioCpf},            // 7: members by CPF
        {&busca()},                       // 8: folded keys of the name searches
        {&alug(), &alugData},             // 9: rentals by date
        {&preco()},                       // 10: prices per category
        {&cobranca()},                    // 11: the charge kept for each rental-film row
        {&pagamento()},                   // 12: payments and reversals
        {&mudanca()},                     // 13: the rows each write of a counter touched
    };
    return list;
}

int latestVersion()
{
    // Version 1 has no step, hence the 1; the twelve steps above give 13.
    return 1 + int(steps().size());
}

const std::vector<const TableDef *> &storeTables()
{
    // Built once, by a lambda, from a copy of all(), so the four tables stay in front and the rest
    // follow in step order.
    static const std::vector<const TableDef *> tables = [] {
        std::vector<const TableDef *> list = all();
        // Steps that carry an index are passed over, as their table is already there. The search
        // by address keeps a table from being listed twice. Of the twelve steps eight add a table,
        // which makes twelve tables with the first four.
        for (const Step &step : steps())
            if (!step.index && std::find(list.begin(), list.end(), step.table) == list.end())
                list.push_back(step.table);
        return list;
    }();
    return tables;
}

namespace {

// A letter, digit or underscore of ASCII: what a word of SQL is made of.
bool isWordChar(QChar c)
{
    // The range test has to come first: std::isalnum is undefined for values that do not fit an
    // unsigned char. It also makes an accented letter end a word, whatever the locale.
    const char16_t u = c.unicode();
    return u < 0x80 && (std::isalnum(int(u)) || u == u'_');
}

// Whether `word` stands in `text` as a word of its own, in any case.
bool namesWord(const QString &text, QLatin1StringView word)
{
    // A rejected hit does not end the search, which goes on one character further. In a join of
    // TblAlugFilme and TblAlug, the hit inside the longer name fails because F follows it, and the
    // later one is still found.
    for (qsizetype at = text.indexOf(word, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(word, at + 1, Qt::CaseInsensitive)) {
        // A word at the very start or end of the text has no neighbour to test. Quotes, dots and
        // spaces are not word characters, so "TblAlug" in quotes matches.
        const qsizetype end = at + word.size();
        if ((at == 0 || !isWordChar(text.at(at - 1))) &&
            (end == text.size() || !isWordChar(text.at(end))))
            return true;
    }
    return false;
}

} // namespace

std::vector<const TableDef *> tablesNamedIn(const QString &sql)
{
    // The result follows the order of storeTables(), with each table once however often it is
    // named. The text is not parsed, so a name inside a string literal or an SQL comment counts
    // too.
    std::vector<const TableDef *> named;
    for (const TableDef *def : storeTables())
        if (namesWord(sql, QLatin1StringView(def->tableName)))
            named.push_back(def);
    return named;
}

bool isFirstFour(const TableDef &def)
{
    // Compares addresses and not names, so def must be the object these functions return; a copy
    // of a TableDef gives false.
    return std::find(all().begin(), all().end(), &def) != all().end();
}

namespace {
QStringList presentFiles(const QString &directory, const std::vector<const TableDef *> &tables)
{
    // A directory that does not exist gives an empty list, not an error. Names come back as the
    // schema spells them and without the directory.
    QStringList present;
    const QDir dir(directory);
    for (const TableDef *def : tables)
        if (QFileInfo::exists(dir.filePath(QString::fromLatin1(def->fileName))))
            present << QString::fromLatin1(def->fileName);
    return present;
}
} // namespace

QStringList existingTableFiles(const QString &directory)
{
    // Fewer than four names means a store that is incomplete, and an empty list means none of its
    // first tables are there.
    return presentFiles(directory, all());
}

QStringList existingStoreFiles(const QString &directory)
{
    // An older store gives a shorter list, because the files its missing steps would add are not
    // there yet.
    return presentFiles(directory, storeTables());
}

} // namespace store::schema
