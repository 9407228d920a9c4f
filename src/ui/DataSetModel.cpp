/*
 * Presents a data set as table rows and columns, holding row counts and field pointers but no
 * record values. Data events enter through dataEvent(), which turns them into row repaints,
 * inserted rows or a full reset. m_rowCount is what views have been told, and it may lag behind
 * the data set's loaded count until addLoadedRows() or a reset catches up. While a view paints,
 * data() answers from the cache only, and the rows it lacks are gathered, read on a later
 * event-loop turn and repainted.
 */
#include "DataSetModel.h"

#include "store/DataSet.h"
#include "store/DataSource.h"
#include "store/Field.h"

#include <QAbstractItemView>
#include <QBrush>
#include <QCoreApplication>
#include <QFont>
#include <algorithm>
#include <utility>

namespace ui {

namespace {
// Runs each paint of the viewport it watches inside a Painting scope: the
// paint event is handed on from here, then taken as handled.
class PaintingFilter : public QObject
{
public:
    PaintingFilter(const DataSetModel &model, QObject *parent) : QObject(parent), m_model(model) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // sendEvent() below passes through this same filter again; m_inside lets that inner pass
        // reach the viewport instead of recursing without end.
        if (event->type() != QEvent::Paint || m_inside)
            return false;
        m_inside = true;
        const DataSetModel::Painting painting(m_model);
        QCoreApplication::sendEvent(watched, event);
        m_inside = false;
        return true;
    }

private:
    const DataSetModel &m_model;
    bool m_inside = false;
};

// Keys locked away by another counter are looked for again after this.
constexpr int lockedRetryMs = 200;
} // namespace

DataSetModel::DataSetModel(QObject *parent) : QAbstractTableModel(parent)
{
    m_idleLoad.setSingleShot(true);
    connect(&m_idleLoad, &QTimer::timeout, this, [this] {
        // Asked again because the data set may have closed or finished loading since the timer was
        // started.
        if (!m_loadsWhenIdle || !canFetchMore(QModelIndex()))
            return;
        const int before = m_rowCount;
        fetchMore(QModelIndex());
        // No new rows means the keys could not be read, so the next try waits 200 ms; after
        // progress the next part follows on the next turn of the event loop.
        loadWhenIdle(m_rowCount == before ? lockedRetryMs : 0);
    });
}

void DataSetModel::setLoadsWhenIdle(bool loads)
{
    m_loadsWhenIdle = loads;
    loadWhenIdle();
}

void DataSetModel::loadWhenIdle(int delayMs)
{
    if (m_loadsWhenIdle && canFetchMore(QModelIndex()))
        m_idleLoad.start(delayMs);
    else
        m_idleLoad.stop();
}

bool DataSetModel::canFetchMore(const QModelIndex &parent) const
{
    store::DataSet *ds = dataSet();
    return !parent.isValid() && ds && ds->active() && !ds->allRecordsLoaded();
}

void DataSetModel::fetchMore(const QModelIndex &parent)
{
    store::DataSet *ds = dataSet();
    if (parent.isValid() || !ds)
        return;
    try {
        // Never waits for a lock, since this also runs from the idle timer and from a scrolling
        // view.
        ds->loadMoreRecords(store::Wait::Never);
    } catch (const std::exception &) {
        return; // locked away right now: a later turn reads them
    }
    addLoadedRows();
}

void DataSetModel::reachRow(int row)
{
    store::DataSet *ds = dataSet();
    if (!ds || !ds->active())
        return;
    if (row < 0)
        ds->recordCount();
    else
        ds->hasRecord(row);
    addLoadedRows();
}

void DataSetModel::addLoadedRows()
{
    store::DataSet *ds = dataSet();
    const int now = ds ? ds->loadedRecordCount() : 0;
    // Handles growth only; a smaller count needs fullReset(), which the event handlers call.
    if (now <= m_rowCount)
        return;
    // With 100 rows counted and 150 loaded, rows 100 to 149 are announced. The count must change
    // between begin and end, as Qt's model contract requires.
    beginInsertRows(QModelIndex(), m_rowCount, now - 1);
    m_rowCount = now;
    endInsertRows();
}

DataSetModel::~DataSetModel()
{
    // The source keeps a pointer to this link, so it has to be removed before the model goes.
    if (m_source)
        m_source->removeLink(this);
}

void DataSetModel::setDataSource(store::DataSource *source)
{
    if (source == m_source)
        return;
    beginResetModel();
    if (m_source)
        m_source->removeLink(this);
    m_source = source;
    if (m_source)
        m_source->addLink(this);
    // Fields, row count and last row all belong to the old source and are replaced together inside
    // the reset, so that a view never sees a mix of the two.
    resolveFields();
    m_rowCount = dataSet() ? dataSet()->loadedRecordCount() : 0;
    m_lastRow = currentRow();
    endResetModel();
    loadWhenIdle();
    emit currentRecordChanged();
}

store::DataSet *DataSetModel::dataSet() const
{
    return m_source ? m_source->dataSet() : nullptr;
}

void DataSetModel::setColumns(const QVector<GridColumn> &columns)
{
    beginResetModel();
    m_columns = columns;
    resolveFields();
    endResetModel();
}

void DataSetModel::resolveFields()
{
    // The pointers belong to the data set and are not owned here; they are looked up again on each
    // full reset.
    m_fields.clear();
    store::DataSet *ds = dataSet();
    if (!ds)
        return;
    if (m_columns.isEmpty()) {
        for (const auto &f : ds->fields())
            m_fields.push_back(f.get());
        return;
    }
    // A name that is not found still takes its place in the list, which keeps m_fields and
    // m_columns on the same index. Users of a field must therefore check for null.
    for (const GridColumn &c : m_columns)
        m_fields.push_back(ds->findField(c.fieldName));
}

store::Field *DataSetModel::fieldAt(int column) const
{
    return column >= 0 && column < m_fields.size() ? m_fields[column] : nullptr;
}

int DataSetModel::currentRow() const
{
    store::DataSet *ds = dataSet();
    return ds && ds->active() ? ds->recNo() : -1;
}

int DataSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int DataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    store::DataSet *ds = dataSet();
    store::Field *field = fieldAt(index.column());
    // Checked against the data set and not m_rowCount, because rows may have gone before the views
    // were told.
    if (!ds || !field || !ds->active() || index.row() >= ds->loadedRecordCount())
        return QVariant();
    if (index.row() == ds->recNo())
        return field->displayText(); // the record buffer, typed changes included
    m_rowsRead.insert(index.row());
    if (m_painting > 0) {
        // A cached text may be empty and still be valid; only a missing optional counts as not
        // read.
        if (std::optional<QString> text = ds->cachedDisplayText(index.row(), field->index()))
            return *text;
        noteMissing(index.row());
        return QVariant();
    }
    try {
        return ds->rowDisplayText(index.row(), field->index());
    } catch (const std::exception &) {
        // A row that cannot be read paints blank; the failure surfaces on the
        // next real operation, inside a handler.
        return QVariant();
    }
}

void DataSetModel::noteMissing(int row) const
{
    // Misses are merged into one range with a single queued call: rows 5, 9 and 3 give 3 to 9,
    // including rows between them that were not missed.
    const bool queued = m_missingFirst >= 0;
    m_missingFirst = queued ? std::min(m_missingFirst, row) : row;
    m_missingLast = queued ? std::max(m_missingLast, row) : row;
    if (!queued)
        QMetaObject::invokeMethod(const_cast<DataSetModel *>(this), &DataSetModel::fillMissing,
                                  Qt::QueuedConnection);
}

void DataSetModel::fillMissing()
{
    // Cleared before reading, so that a row missed from here on queues a new call.
    const int first = std::exchange(m_missingFirst, -1);
    const int last = std::exchange(m_missingLast, -1);
    // Repainted only when something was read: a row that cannot be read now
    // (the link down) stays blank instead of asking again and again.
    const int end = std::min(last, m_rowCount - 1);
    // The range is cut to the rows that still exist, since the count may have shrunk while the
    // call was queued.
    if (prefetch(first, last) > 0 && first <= end && !m_fields.isEmpty())
        emit dataChanged(index(first, 0), index(end, int(m_fields.size()) - 1));
}

void DataSetModel::watchPainting(QAbstractItemView *view)
{
    // The model is the filter's parent, so the filter is deleted along with the model it refers
    // to.
    view->viewport()->installEventFilter(new PaintingFilter(*this, this));
}

void DataSetModel::prefetchVisible(QAbstractItemView *view)
{
    if (!view->isVisible())
        return;
    QWidget *viewport = view->viewport();
    // No index at the top left corner means there is no row to read.
    const int first = view->indexAt(QPoint(0, 0)).row();
    if (first < 0)
        return;
    int last = view->indexAt(QPoint(0, viewport->height() - 1)).row();
    if (last < 0) {
        // Below the last row, or not laid out yet: no more rows than fit.
        const int rowHeight = std::max(1, view->visualRect(index(first, 0)).height());
        // A viewport 200 pixels high with rows of 20 gives first + 10, held to the last counted
        // row.
        last = std::min(m_rowCount - 1, first + viewport->height() / rowHeight);
    }
    if (prefetch(first, last) > 0)
        viewport->update();
}

int DataSetModel::prefetch(int first, int last)
{
    store::DataSet *ds = dataSet();
    if (!ds || !ds->active() || first < 0 || last < first)
        return 0;
    try {
        return ds->prefetch(first, last);
    } catch (const std::exception &) {
        // Blank for now; the failure surfaces on the next real operation.
        return 0;
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        // currentRow() is -1 without an active data set, so a match with a section of 0 or more
        // means dataSet() is not null.
        if (role == Qt::DisplayRole && section == currentRow()) {
            // The indicator of the current record and its state.
            switch (dataSet()->state()) {
            case store::DataSetState::Edit:
                return QStringLiteral("I");
            case store::DataSetState::Insert:
                return QStringLiteral("*");
            default:
                return QString(QChar(0x25B8));
            }
        }
        if (role == Qt::DisplayRole)
            return QString();
        if (role == Qt::AccessibleTextRole) {
            // What a screen reader says for the row instead of the indicator.
            const QString row = QStringLiteral("Linha %1 de %2").arg(section + 1).arg(m_rowCount);
            return section == currentRow() ? row + QStringLiteral(", atual") : row;
        }
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        return QVariant();
    }
    if (section < 0 || section >= m_fields.size())
        return QVariant();
    // Null when no columns were set; the header then falls back to the field's name and default
    // look.
    const GridColumn *column = section < m_columns.size() ? &m_columns[section] : nullptr;
    switch (role) {
    case Qt::DisplayRole:
        if (column && !column->title.isEmpty())
            return column->title;
        return m_fields[section] ? m_fields[section]->fieldName()
                                 : (column ? column->fieldName : QString());
    case Qt::ForegroundRole:
        if (column && column->titleColor.isValid())
            return QBrush(column->titleColor);
        return QVariant();
    case Qt::FontRole:
        if (column && column->titleBold) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return QVariant();
    case Qt::TextAlignmentRole:
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (store::Field *field = fieldAt(index.column()); field && field->canModify())
        f |= Qt::ItemIsEditable;
    return f;
}

void DataSetModel::fullReset()
{
    // Takes over whatever the data set holds now, whether rows or fields came or went. Views lose
    // their selection and scroll state in a reset, so lighter paths are tried first where the row
    // count allows it.
    beginResetModel();
    resolveFields();
    m_rowCount = dataSet() ? dataSet()->loadedRecordCount() : 0;
    m_lastRow = currentRow();
    endResetModel();
    loadWhenIdle();
}

void DataSetModel::rowChanged(int row)
{
    // Also absorbs the -1 that currentRow() gives when there is no record, so callers need not
    // check.
    if (!m_watched || row < 0 || row >= m_rowCount || m_fields.isEmpty())
        return;
    emit dataChanged(index(row, 0), index(row, int(m_fields.size()) - 1));
    emit headerDataChanged(Qt::Vertical, row, row);
}

void DataSetModel::dataEvent(store::DataEvent event, store::Field *)
{
    using store::DataEvent;
    store::DataSet *ds = dataSet();
    switch (event) {
    case DataEvent::UpdateData:
        if (onUpdateData)
            onUpdateData(); // may throw: the settle or post that asked stops
        return;
    case DataEvent::DataSetChanged:
        if (!m_watched && ds && ds->loadedRecordCount() == m_rowCount) {
            // As many rows as before and no view showing them: a view reads
            // every row it paints afresh when shown, so nothing is reset.
            m_lastRow = currentRow();
            emit currentRecordChanged();
            return;
        }
        fullReset();
        emit currentRecordChanged();
        return;
    case DataEvent::ActiveChanged:
        fullReset();
        emit currentRecordChanged();
        return;
    case DataEvent::RecordMoved: {
        // A move past the rows counted read more keys: those rows follow.
        addLoadedRows();
        // Growth was already taken up by addLoadedRows(), so a difference here means that rows
        // have gone.
        if (ds && ds->loadedRecordCount() != m_rowCount) {
            fullReset();
        } else {
            // Both rows are announced, because the indicator leaves one and appears on the other:
            // a move from 4 to 7 repaints 4 and 7.
            const int previous = m_lastRow;
            m_lastRow = currentRow();
            rowChanged(previous);
            rowChanged(m_lastRow);
        }
        emit currentRecordChanged();
        return;
    }
    case DataEvent::RecordChanged:
        rowChanged(currentRow());
        return;
    case DataEvent::StateChanged:
        // rowChanged() can only refresh rows already counted, so a state change that altered their
        // number needs a reset.
        if (ds && ds->loadedRecordCount() != m_rowCount) {
            fullReset();
            emit currentRecordChanged();
        } else {
            rowChanged(currentRow());
        }
        emit stateChanged();
        return;
    }
}

} // namespace ui
