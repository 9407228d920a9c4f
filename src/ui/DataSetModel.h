#pragma once

#include "store/DataLink.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QSet>
#include <QTimer>
#include <QVector>
#include <functional>

class QAbstractItemView;

namespace store {
class DataSet;
class DataSource;
class Field;
} // namespace store

namespace ui {

// One column of a grid, as the window lays it out.
struct GridColumn
{
    GridColumn() = default;
    GridColumn(const QString &field, const QString &caption, int columnWidth,
               const QColor &captionColor = QColor(), bool captionBold = false)
        : fieldName(field), title(caption), width(columnWidth), titleColor(captionColor),
          titleBold(captionBold)
    {
    }

    QString fieldName;
    QString title; // empty: the field's name
    int width = 64;
    QColor titleColor; // invalid: the header's own colour
    bool titleBold = false;
};

// A virtual table model over the data set behind a data source: it asks the
// data set only for the rows a view paints, so a million rows cost no more
// than a hundred. It counts the rows whose keys the data set has read; the
// rest arrive in parts (a view scrolling to the end, or idle time while a
// view shows them). The current record is told through currentRecordChanged.
class DataSetModel : public QAbstractTableModel, public store::DataLink
{
    Q_OBJECT
public:
    explicit DataSetModel(QObject *parent = nullptr);
    ~DataSetModel() override;

    void setDataSource(store::DataSource *source);
    store::DataSource *dataSource() const { return m_source; }
    store::DataSet *dataSet() const;

    // Empty: every field of the data set under its own name.
    void setColumns(const QVector<GridColumn> &columns);
    const QVector<GridColumn> &columns() const { return m_columns; }
    store::Field *fieldAt(int column) const;
    int currentRow() const; // the data set's current record, -1 when none

    // Whether a view shows the rows now. While none does, a changed row is
    // not announced: a view reads every row it paints afresh when shown.
    void setWatched(bool watched) { m_watched = watched; }
    // While a view shows the rows, the keys not read yet are read in idle
    // time, a part per event-loop turn, so that the count becomes whole.
    void setLoadsWhenIdle(bool loads);

    // While one lives, a view is painting: rows are shown only as cached,
    // never read from a server (see prefetch).
    class Painting
    {
    public:
        explicit Painting(const DataSetModel &model) : m_model(model) { ++m_model.m_painting; }
        ~Painting() { --m_model.m_painting; }
        Painting(const Painting &) = delete;
        Painting &operator=(const Painting &) = delete;

    private:
        const DataSetModel &m_model;
    };
    // Every paint of this view's viewport counts as painting (a view that
    // is not ours, such as a combo box's list).
    void watchPainting(QAbstractItemView *view);

    // Reads the rows [first, last] that a view is about to paint, outside the
    // paint: a server's rows are never read while painting. A row that
    // cannot be read now stays blank. How many rows it read.
    int prefetch(int first, int last);
    // The same for the rows a view shows now; repaints it when it read any.
    void prefetchVisible(QAbstractItemView *view);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    // Counts the rows as far as `row` (every row when negative), reading their
    // keys: a key that moves there needs them counted first. DataError when
    // they cannot be read.
    void reachRow(int row);
    void addLoadedRows(); // rows whose keys the data set read since

    void dataEvent(store::DataEvent event, store::Field *field) override;

    // Called on UpdateData: the view writes the text typed and not yet stored.
    std::function<void()> onUpdateData;

    // Distinct rows read from the data set since the last reset (measured by
    // the grid benchmark to show that only painted rows are read).
    int rowsRead() const { return int(m_rowsRead.size()); }
    void resetRowsRead() { m_rowsRead.clear(); }

signals:
    void currentRecordChanged();
    void stateChanged();

private:
    void resolveFields();
    void fullReset();
    void rowChanged(int row);
    void loadWhenIdle(int delayMs = 0);
    void noteMissing(int row) const;
    void fillMissing();

    store::DataSource *m_source = nullptr;
    QVector<GridColumn> m_columns;
    QVector<store::Field *> m_fields;
    int m_rowCount = 0;
    int m_lastRow = -1;
    bool m_watched = true;
    bool m_loadsWhenIdle = false;
    mutable QSet<int> m_rowsRead;
    QTimer m_idleLoad;
    mutable int m_painting = 0;
    // Rows painted blank because they were not read yet: read on the next
    // turn of the event loop, then repainted.
    mutable int m_missingFirst = -1;
    mutable int m_missingLast = -1;
};

} // namespace ui
