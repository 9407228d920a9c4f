/*
 * Feeds a table view with the rentals that owe, read from the ledger in blocks of 64. reload must
 * come first: it keeps the ledger and the day, and fetchMore reuses both, so later blocks are
 * reckoned as of the same date as the first. Contact texts sit in a vector parallel to the debts
 * and are filled as rows are read.
 */
#include "DebtsModel.h"

using namespace store::money;

DebtsModel::DebtsModel(QObject *parent) : QAbstractTableModel(parent)
{
}

void DebtsModel::reload(Ledger &ledger, const QDate &today)
{
    beginResetModel();
    m_ledger = &ledger;
    m_today = today;
    m_debts = ledger.debts(std::nullopt, block, today);
    // A block that comes back short is the last: 63 rows set m_atEnd, while 64 leave it false and
    // one more read is tried.
    m_atEnd = int(m_debts.size()) < block;
    // Emptied first so that, with no contactOf set, old contacts don't stay beside the new rows.
    m_contacts.clear();
    readContacts(0);
    endResetModel();
}

int DebtsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_debts.size());
}

int DebtsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 5;
}

QVariant DebtsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_debts.size()))
        return {};
    const Debt &d = m_debts[std::size_t(index.row())];
    if (role == Qt::TextAlignmentRole)
        return index.column() == 1 || index.column() == 4 ? QVariant() : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case 0:
        return QString::number(d.controle);
    case 1:
        return d.socio;
    case 2:
        return QString::number(d.balance.lateDays);
    case 3:
        return formatCurrency(d.balance.owed);
    default:
        return m_contacts.at(std::size_t(index.row()));
    }
}

QVariant DebtsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const QStringList captions{QStringLiteral("Controle"), QStringLiteral("Sócio"),
                                      QStringLiteral("Dias de atraso"), QStringLiteral("Devido"),
                                      QStringLiteral("Contato")};
    return captions.value(section);
}

bool DebtsModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && !m_atEnd;
}

void DebtsModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent) || !m_ledger)
        return;
    // Continues after the last Controle held. back() needs a row, and there is one: m_atEnd turns
    // false only after a full block.
    std::vector<Debt> more = m_ledger->debts(m_debts.back().controle, block, m_today);
    m_atEnd = int(more.size()) < block;
    if (more.empty())
        return;
    // The last row is inclusive: 64 rows held and 10 more announce rows 64 to 73.
    beginInsertRows({}, int(m_debts.size()), int(m_debts.size() + more.size()) - 1);
    const std::size_t first = m_debts.size();
    m_debts.insert(m_debts.end(), more.begin(), more.end());
    // Filled before endInsertRows, since the view may then ask for the new rows and data() reads
    // m_contacts with at().
    readContacts(first);
    endInsertRows();
}

void DebtsModel::readContacts(std::size_t from)
{
    m_contacts.resize(m_debts.size());
    if (!contactOf)
        return;
    for (std::size_t i = from; i < m_debts.size(); ++i)
        m_contacts[i] = contactOf(m_debts[i].socio);
}
