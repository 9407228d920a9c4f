/*
 * Finds the data sets with unstored changes, words them as one Portuguese question and, on Yes,
 * settles them one after another. Both public functions start from pendingChanges, so the
 * question's text and the sets to settle follow the same rules.
 */
#include "ExitQuestion.h"

#include "store/UnitModulo.h"
#include "ui/Guarded.h"
#include "ui/MessageBoxes.h"

#include <QStringList>
#include <vector>

namespace {

struct Pending
{
    std::vector<store::DataSet *> sets; // in the order they are settled
    QStringList names;                  // as the question names them
    bool plural = false;
};

QString rentalWords(const TDTModulo &m)
{
    const store::Table &rentals = m.TblAlug1;
    // Without a current record, or while one is still being inserted, there is no number to quote;
    // like a null number, that gives "aluguel novo".
    const QVariant number = rentals.recNo() >= 0 && rentals.state() != store::DataSetState::Insert
                                ? m.TblAlug1Controle->value()
                                : QVariant();
    return number.isNull() ? QStringLiteral("aluguel novo")
                           : QStringLiteral("aluguel %1").arg(number.toLongLong());
}

Pending pendingChanges(TDTModulo &m)
{
    Pending p;
    if (m.TblSocio1.hasPendingChange()) {
        p.sets.push_back(&m.TblSocio1);
        p.names << QStringLiteral("o cadastro de sócios");
    }
    if (m.TblFilme1.hasPendingChange()) {
        p.sets.push_back(&m.TblFilme1);
        p.names << QStringLiteral("o cadastro de filmes");
    }
    const bool films = m.TblAlugFilm1.hasPendingChange();
    const bool rental = m.TblAlug1.hasPendingChange();
    if (films)
        p.sets.push_back(&m.TblAlugFilm1); // a rental's film rows settle before it
    if (rental)
        p.sets.push_back(&m.TblAlug1);
    // A rental and its film rows share one name, so names can be shorter than sets: with both
    // pending, two sets are settled but only the rental is named.
    if (rental)
        p.names << QStringLiteral("o ") + rentalWords(m);
    else if (films)
        p.names << QStringLiteral("os filmes do ") + rentalWords(m);
    // Film rows alone give one name that is itself plural: "Os filmes do aluguel 12 têm", but "O
    // aluguel 12 tem".
    p.plural = p.names.size() > 1 || (films && !rental);
    return p;
}

QString inWords(const QStringList &names)
{
    if (names.size() < 2)
        return names.value(0);
    // Three names a, b, c become "a, b e c"; two become "a e b".
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" e ") +
           names.last();
}

QString questionFor(const Pending &p)
{
    // Capitalising subject[0] below needs a non-empty text, so an empty list must leave here.
    if (p.names.isEmpty())
        return QString();
    QString subject = inWords(p.names);
    subject[0] = subject[0].toUpper();
    return QStringLiteral("%1 %2 alterações não gravadas. Gravar antes de sair?")
        .arg(subject, p.plural ? QStringLiteral("têm") : QStringLiteral("tem"));
}

} // namespace

QString exitQuestionText(TDTModulo &module)
{
    return questionFor(pendingChanges(module));
}

bool settleBeforeExit(TDTModulo *module)
{
    if (!module)
        return true;
    const Pending pending = pendingChanges(*module);
    if (pending.sets.empty())
        return true;
    switch (ui::questionBox(questionFor(pending), QStringLiteral("Zendra II - Sair"))) {
    case ui::Answer::Cancel:
        return false;
    case ui::Answer::No:
        return true;
    case ui::Answer::Yes:
        break;
    }
    // Stops at the first refusal. Sets before it have already been settled and are not undone
    // here, so a later attempt asks only about what is still pending.
    for (store::DataSet *set : pending.sets)
        if (!ui::guarded([set] { set->settle(); }))
            return false; // shown; the program stays open with the change
    return true;
}
