#pragma once

#include "store/Ledger.h"

#include <QAbstractTableModel>
#include <QDate>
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

private:
    store::money::Ledger *m_ledger = nullptr;
    QDate m_today;
    std::vector<store::money::Debt> m_debts;
    bool m_atEnd = true;
};
