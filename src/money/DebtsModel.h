#pragma once

#include "store/Ledger.h"

#include <QAbstractTableModel>
#include <QDate>
#include <functional>
#include <vector>

// The rentals that owe, read a screenful at a time as the list scrolls.
class DebtsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit DebtsModel(QObject *parent = nullptr);

    // Starts again from the first rental, as of today.
    void reload(store::money::Ledger &ledger, const QDate &today);
    const store::money::Debt &debt(int row) const { return m_debts.at(std::size_t(row)); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    static constexpr int block = 64;

    // How to reach a member who owes (phone, else e-mail), asked once per row
    // as rows are read, never while painting.
    std::function<QString(const QString &socio)> contactOf;

private:
    store::money::Ledger *m_ledger = nullptr;
    QDate m_today;
    std::vector<store::money::Debt> m_debts;
    std::vector<QString> m_contacts; // beside m_debts
    bool m_atEnd = true;

    void readContacts(std::size_t from);
};
