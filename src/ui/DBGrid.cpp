/*
 * Ties a table view to a data set in both directions. A move made in the view goes through
 * currentChanged to the data set, and a move of the data set comes back through
 * followCurrentRecord to selectRow, with m_syncing keeping the second path from starting the
 * first. The delegate opens the cell's line edit and hands it to the grid, which tracks it in
 * m_editor and m_editorModified. Typed text reaches the field in writeEditorOrThrow, whether asked
 * for by finishEditor, by the view's commitData or by the model's onUpdateData. While the grid is
 * hidden, column widths and following are noted as pending, and showEvent catches up.
 */
#include "DBGrid.h"
#include "FieldLink.h"

#include "Guarded.h"
#include "MessageBoxes.h"
#include "store/DataSet.h"
#include "store/DataSource.h"
#include "store/Field.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>

namespace ui {

namespace {
constexpr int gridRowHeight = 18;
constexpr int indicatorWidth = 12;

// A null field counts as not integer, so the result of fieldAt can be passed in unchecked.
bool isIntegerField(const store::Field *field)
{
    return field && (field->type() == store::FieldType::Integer ||
                     field->type() == store::FieldType::AutoInc);
}

bool isIntegerChar(QChar c)
{
    return c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-');
}
} // namespace

// Makes the in-place editor and routes the keys that end or move the edit
// to the grid, which owns the writing.
class GridDelegate : public QStyledItemDelegate
{
public:
    explicit GridDelegate(DBGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    // Registers the new editor with the grid as unmodified. The grid listens to textEdited, which
    // QLineEdit emits for user changes but not for setText, so loading the cell does not count as
    // typing.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &,
                          const QModelIndex &index) const override
    {
        auto *editor = new QLineEdit(parent);
        editor->setFrame(false);
        const store::Field *field = m_grid->m_model->fieldAt(index.column());
        // The pattern filters characters, not numbers: it has to accept an empty text or a lone
        // "-" while -5 is being typed.
        if (isIntegerField(field))
            editor->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("[-+0-9]*")), editor));
        else {
            auto *typed = new TypedTextValidator(editor);
            if (field && field->size() > 0) {
                editor->setMaxLength(field->size());
                typed->setMaxLength(field->size());
            }
            editor->setValidator(typed);
        }
        m_grid->m_editor = editor;
        m_grid->m_editorColumn = index.column();
        m_grid->m_editorModified = false;
        QObject::connect(editor, &QLineEdit::textEdited, m_grid, &DBGrid::editorTextEdited);
        return editor;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // Only when the editor opens: later repaints of the row must not
        // overwrite what is being typed.
        if (editor->property("zLoaded").toBool())
            return;
        // The mark sits on the editor itself, so the next editor opened starts without it and is
        // loaded once again.
        editor->setProperty("zLoaded", true);
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->setText(index.data(Qt::EditRole).toString());
    }

    // Empty because the write goes to the field through the grid's commitData and writeEditor, not
    // through the model.
    void setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const override {}

protected:
    // Sees keys before the line edit does; returning true keeps them from it and from the base
    // filter, which would commit and close by its own rules. Other events, such as loss of focus,
    // go to the base class, whose signals end in the grid's commitData and closeEditor.
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            switch (key->key()) {
            case Qt::Key_Escape:
                m_grid->escapePressed();
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                m_grid->finishEditor();
                return true;
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
            case Qt::Key_Insert:
                // Handled as if pressed on the grid itself: Down, for instance, changes the
                // current cell, and currentChanged then writes and closes this editor.
                m_grid->keyPressEvent(key);
                return true;
            // Plain Delete stays with the line edit and removes a character; with Ctrl it concerns
            // the whole record.
            case Qt::Key_Delete:
                if (key->modifiers() & Qt::ControlModifier) {
                    m_grid->keyPressEvent(key);
                    return true;
                }
                break;
            default:
                break;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    DBGrid *m_grid;
};

DBGrid::DBGrid(QWidget *parent)
    : QTableView(parent), m_model(new DataSetModel(this)), m_delegate(new GridDelegate(this))
{
    setModel(m_model);
    setItemDelegate(m_delegate);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setFixedHeight(gridRowHeight + 1);
    // Fixed row heights keep the view from measuring rows it does not paint.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(gridRowHeight);
    verticalHeader()->setMinimumSectionSize(gridRowHeight);
    verticalHeader()->setFixedWidth(indicatorWidth);
    verticalHeader()->setSectionsClickable(false);
    verticalHeader()->setHighlightSections(false);
    // Below the last row the grid shows its own (window) colour.
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    // Sets the edit triggers and selection behaviour to match the m_readOnly default. The grid is
    // not visible yet, so following the current record is merely noted for showEvent.
    setReadOnly(true);
    m_model->setWatched(false); // until shown
    m_model->watchPainting(this);

    // The throwing form is used here so that a refused text reaches whoever asked for the update
    // as an exception.
    m_model->onUpdateData = [this] { writeEditorOrThrow(); };
    connect(m_model, &DataSetModel::currentRecordChanged, this, &DBGrid::followCurrentRecord);
    // The view releases its editors on a model reset, so the grid forgets its own too; text not
    // yet written is dropped with it.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        m_editor = nullptr;
        m_editorModified = false;
        // Sizing sections lays the hidden view out again: done when shown.
        if (isVisible())
            applyColumnWidths();
        else
            m_widthsPending = true;
        prefetchVisible();
    });
    // Rows counted as their keys arrive may come into view.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &DBGrid::prefetchVisible);
    connect(qApp, &QApplication::focusChanged, this, &DBGrid::focusMoved);
}

DBGrid::~DBGrid()
{
    // Stop listening before the view goes: the data set outlives the grid.
    m_model->onUpdateData = nullptr;
    disconnect(m_model, nullptr, this, nullptr);
    // A grid destroyed with the focus hands it on from ~QWidget, when this
    // part of it is gone already.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    // Comes after the disconnects, so signals the model sends while letting go of its source no
    // longer reach the grid.
    m_model->setDataSource(nullptr);
}

void DBGrid::setDataSource(store::DataSource *source)
{
    m_model->setDataSource(source);
    applyColumnWidths();
}

void DBGrid::setColumns(const QVector<GridColumn> &columns)
{
    m_model->setColumns(columns);
    applyColumnWidths();
    followCurrentRecord();
}

void DBGrid::applyColumnWidths()
{
    m_widthsPending = false;
    const auto &cols = m_model->columns();
    for (int i = 0; i < cols.size(); ++i)
        setColumnWidth(i, cols[i].width);
}

void DBGrid::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    setEditTriggers(readOnly
                        ? QAbstractItemView::NoEditTriggers
                        : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed);
    setSelectionBehavior(readOnly ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    // Selects again because selectRow picks its flags from m_readOnly: whole row when read-only,
    // single cell otherwise.
    followCurrentRecord();
}

// The remembered column can outlast a change of columns: with m_column 5 and 3 columns the result
// is 2. No columns is handled apart, since std::clamp needs its upper bound not below the lower
// one.
int DBGrid::currentColumnOr0() const
{
    const int columns = m_model->columnCount();
    return columns == 0 ? 0 : std::clamp(m_column, 0, columns - 1);
}

// Shows the row without moving the data set: currentChanged sees m_syncing and stops after the
// base call. A row outside the model, such as -1, clears the selection.
void DBGrid::selectRow(int row)
{
    const bool was = m_syncing;
    m_syncing = true;
    if (row >= 0 && row < m_model->rowCount() && m_model->columnCount() > 0) {
        const QModelIndex index = m_model->index(row, currentColumnOr0());
        QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
        if (m_readOnly)
            flags |= QItemSelectionModel::Rows;
        selectionModel()->setCurrentIndex(index, flags);
        scrollTo(index);
    } else {
        selectionModel()->clear();
    }
    // Puts back the earlier value rather than false, so a nested call does not lift the guard of
    // the outer one.
    m_syncing = was;
}

// The data set moved (or changed) by itself: the selection follows, and text
// typed for the record that was current is dropped.
void DBGrid::followCurrentRecord()
{
    // A hidden grid lays nothing out on each move; it catches up when shown.
    if (!isVisible() && !m_editor) {
        m_followPending = true;
        return;
    }
    m_followPending = false;
    const int row = m_model->currentRow();
    // The grid's own write can signal changes too; m_writing keeps the editor open through those.
    // An editor already on the data set's row also stays.
    if (m_editor && !m_writing && currentIndex().row() != row)
        dropEditor();
    selectRow(row);
}

void DBGrid::showEvent(QShowEvent *event)
{
    m_model->setWatched(true);
    m_model->setLoadsWhenIdle(true);
    if (m_widthsPending)
        applyColumnWidths();
    QTableView::showEvent(event);
    // The widget already counts as visible during its show event, so this call does the work
    // instead of noting it again.
    if (m_followPending)
        followCurrentRecord();
    prefetchVisible();
}

void DBGrid::hideEvent(QHideEvent *event)
{
    m_model->setWatched(false);
    m_model->setLoadsWhenIdle(false);
    QTableView::hideEvent(event);
}

void DBGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    prefetchVisible();
}

void DBGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // A sideways scroll brings no new rows into view.
    if (dy != 0)
        prefetchVisible();
}

// The rows about to be painted are read now, in one go: painting itself
// reads no server (a row still missing paints blank and follows).
void DBGrid::prefetchVisible()
{
    m_model->prefetchVisible(this);
}

void DBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // Set while selectRow is at work: the data set is already where it should be, so neither the
    // editor nor the record is touched.
    if (m_syncing) {
        QTableView::currentChanged(current, previous);
        return;
    }
    if (m_editor) {
        // m_column is assigned further down, so on a refusal it still names the old column and
        // selectRow returns to the very cell being edited.
        if (!finishEditor()) {
            // Refused text keeps the cell: back to it.
            selectRow(previous.row());
            if (m_editor)
                m_editor->setFocus();
            return;
        }
    }
    QTableView::currentChanged(current, previous);
    if (current.isValid())
        m_column = current.column();
    // A step to another cell of the same record ends here; a different row moves the data set. If
    // that move fails, the selection goes back to the record the data set is on.
    store::DataSet *ds = dataSet();
    if (!ds || !ds->active() || !current.isValid() || current.row() == ds->recNo())
        return;
    const int row = current.row();
    if (!guarded([&] { ds->moveTo(row); }))
        followCurrentRecord();
}

// Does nothing without an editor, without typed changes or while a write is already running, so
// repeated requests are harmless. m_editorModified is cleared after success alone: when the field
// throws, the text still counts as unwritten and the next attempt tries it again.
void DBGrid::writeEditorOrThrow()
{
    if (!m_editor || !m_editorModified || m_writing)
        return;
    store::DataSet *ds = dataSet();
    store::Field *field = m_model->fieldAt(m_editorColumn);
    if (!ds || !field)
        return;
    m_writing = true;
    try {
        if (!ds->isEditing())
            ds->edit();
        field->setAsString(m_editor ? m_editor->text() : QString());
    } catch (...) {
        m_writing = false;
        throw;
    }
    m_writing = false;
    m_editorModified = false;
}

// Returns true during a running write, so a nested request goes on instead of being taken for a
// refusal.
bool DBGrid::writeEditor()
{
    if (m_writing)
        return true;
    return guarded([this] { writeEditorOrThrow(); });
}

void DBGrid::dropEditor()
{
    if (!m_editor)
        return;
    QWidget *editor = m_editor;
    // Cleared before the close, because closing shifts the focus and can call back into the grid,
    // which must then find no editor. The base version is called by name to get past the
    // m_keepEditor check in the override.
    m_editor = nullptr;
    m_editorModified = false;
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
}

bool DBGrid::finishEditor()
{
    if (!m_editor)
        return true;
    if (!writeEditor()) {
        if (m_editor)
            m_editor->setFocus();
        return false;
    }
    dropEditor();
    return true;
}

// The view calls this when the delegate wants the text saved, typically on loss of focus, and
// calls closeEditor right after. A refusal can't be returned, so m_keepEditor carries it over to
// that next call.
void DBGrid::commitData(QWidget *editor)
{
    if (editor != m_editor || m_writing)
        return;
    if (!writeEditor())
        m_keepEditor = true;
}

void DBGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Used up once: the close that follows a refused commit is skipped and the focus returns to
    // the cell, while a later close goes through.
    if (m_keepEditor) {
        m_keepEditor = false;
        if (m_editor)
            m_editor->setFocus();
        return;
    }
    if (editor == m_editor) {
        m_editor = nullptr;
        m_editorModified = false;
    }
    QTableView::closeEditor(editor, hint);
}

// Puts the data set into edit at the first typed change; further keys find it editing and return
// early. If edit() fails, the editor closes and the typed text is dropped.
void DBGrid::editorTextEdited()
{
    m_editorModified = true;
    store::DataSet *ds = dataSet();
    if (!ds || ds->isEditing())
        return;
    if (!guarded([ds] { ds->edit(); }))
        dropEditor();
}

void DBGrid::revertEditor()
{
    if (!m_editor)
        return;
    const store::Field *field = m_model->fieldAt(m_editorColumn);
    // setText emits no textEdited, so the restored text stays unmodified and is not written later.
    m_editor->setText(field ? field->displayText() : QString());
    m_editor->selectAll();
    m_editorModified = false;
}

// Works in two steps: after typing, the first Esc restores the text and clears m_editorModified
// with the editor still open, so a second Esc gets past this test, closes the editor and cancels
// the record's edit.
void DBGrid::escapePressed()
{
    if (m_editor && m_editorModified) {
        revertEditor();
        return;
    }
    dropEditor();
    store::DataSet *ds = dataSet();
    if (ds && ds->active() && ds->isEditing())
        guarded([ds] { ds->cancel(); });
}

void DBGrid::startTyping(QKeyEvent *event)
{
    store::DataSet *ds = dataSet();
    const int column = currentColumnOr0();
    store::Field *field = m_model->fieldAt(column);
    if (!ds || !ds->active() || !field || !field->canModify()) {
        QApplication::beep();
        return;
    }
    // front() needs a non-empty text; keyPressEvent checks that before calling.
    if (isIntegerField(field) && !isIntegerChar(event->text().front())) {
        QApplication::beep();
        return;
    }
    if (!guarded([ds] { ds->edit(); }))
        return;
    // Taken after edit(), which can start a new record on an empty set, so the row may not exist
    // before.
    const QModelIndex index = m_model->index(ds->recNo(), column);
    if (!index.isValid())
        return;
    selectRow(index.row());
    // The view selects the editor's text and passes the key on to it, so typing 7 on a cell
    // showing 12 leaves 7.
    QTableView::edit(index, QAbstractItemView::AnyKeyPressed, event);
    if (m_editor)
        m_editorModified = true; // the key that opened it is typed text
}

void DBGrid::insertRow(bool atEnd)
{
    store::DataSet *ds = dataSet();
    // The open cell is written first; if its text is refused, no new row is started.
    if (!ds || !finishEditor())
        return;
    guarded([ds, atEnd] {
        if (atEnd)
            ds->append();
        else
            ds->insert();
    });
}

void DBGrid::deleteRow()
{
    store::DataSet *ds = dataSet();
    if (!ds || !ds->active() || ds->isEmpty())
        return;
    if (!deleteRecordBox())
        return;
    // Closed without writing, as its record is about to go. This waits for the answer, so
    // declining leaves the open cell as it was.
    dropEditor();
    guarded([ds] { ds->deleteRecord(); });
}

namespace {
// Ctrl+Tab (forwards) and Ctrl+Shift+Tab (backwards): Qt's keys for leaving
// a control that uses Tab itself. 0 for any other key.
int leavingDirection(const QKeyEvent *event)
{
    if (!(event->modifiers() & Qt::ControlModifier))
        return 0;
    // Shift+Tab can arrive as Backtab or as Tab with Shift held; both mean backwards.
    if (event->key() == Qt::Key_Backtab ||
        (event->key() == Qt::Key_Tab && (event->modifiers() & Qt::ShiftModifier)))
        return -1;
    return event->key() == Qt::Key_Tab ? 1 : 0;
}
} // namespace

// Tab moves between cells and stays in the grid; this leaves it, writing
// the cell first (a refused text keeps the focus in the cell).
void DBGrid::leave(bool forwards)
{
    if (m_editor && !finishEditor())
        return;
    if (!hasFocus())
        setFocus(Qt::OtherFocusReason);
    // QWidget's version is named on purpose: the item view's override turns Tab into a move
    // between cells and would keep the focus inside.
    QWidget::focusNextPrevChild(forwards);
}

// The grid counts only the rows read so far: a key that moves further
// counts the rows it reaches first.
bool DBGrid::countRowsReached(const QKeyEvent *event)
{
    const int row = m_model->currentRow();
    switch (event->key()) {
    case Qt::Key_Down:
        return guarded([&] { m_model->reachRow(row + 1); });
    case Qt::Key_PageDown: {
        // A view 180 pixels high with rows of 18 gives a page of 10, so from row 4 row 14 is
        // reached. The inner max avoids dividing by zero when there is no row to measure, the
        // outer one moves at least one row.
        const int page = std::max(1, viewport()->height() / std::max(1, rowHeight(0)));
        return guarded([&] { m_model->reachRow(row + page); });
    }
    // Plain End moves within the row and needs no further rows; with Ctrl it goes to the last row.
    case Qt::Key_End:
        if (event->modifiers() & Qt::ControlModifier)
            return guarded([&] { m_model->reachRow(-1); });
        return true;
    default:
        return true;
    }
}

void DBGrid::keyPressEvent(QKeyEvent *event)
{
    // Tested before the read-only branch, so these keys leave both kinds of grid.
    if (const int direction = leavingDirection(event)) {
        leave(direction > 0);
        return;
    }
    store::DataSet *ds = dataSet();
    // Reading further rows failed, so the key is dropped rather than acting on an incomplete
    // count.
    if (!countRowsReached(event))
        return;
    if (m_readOnly || !ds || !ds->active()) {
        switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            QTableView::keyPressEvent(event);
            return;
        default:
            QWidget::keyPressEvent(event); // Enter, Esc and the rest go to the window
            return;
        }
    }
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Insert:
        if (event->modifiers() == Qt::NoModifier)
            insertRow(false);
        return;
    // Without Ctrl the key is swallowed here, so Delete on a cell that is not open changes
    // nothing.
    case Qt::Key_Delete:
        if (ctrl)
            deleteRow();
        return;
    case Qt::Key_Down:
        // countRowsReached has already asked for one row more, so the last counted row is taken as
        // the real end of the set.
        if (ds->isEmpty() || ds->recNo() == m_model->rowCount() - 1) {
            // An untouched new row at the end gets no second one.
            if (!(ds->state() == store::DataSetState::Insert && !ds->modified() &&
                  !m_editorModified))
                insertRow(true);
            return;
        }
        break;
    case Qt::Key_Escape:
        escapePressed();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F2:
        if (m_editor)
            finishEditor();
        else if (currentIndex().isValid())
            QTableView::edit(currentIndex(), QAbstractItemView::EditKeyPressed, event);
        return;
    default:
        break;
    }
    const QString text = event->text();
    // Tab and the arrow keys carry no printable text and fall through to the view, whose move then
    // passes through currentChanged.
    if (!ctrl && !text.isEmpty() && text.front().isPrint()) {
        if (m_editor)
            QCoreApplication::sendEvent(m_editor, event); // keys meant for the cell
        else
            startTyping(event);
        return;
    }
    QTableView::keyPressEvent(event);
}

void DBGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTableView::mouseDoubleClickEvent(event);
    emit DblClick();
}

// Leaving the grid for another control of its window writes the cell and
// drops a new row nobody typed into.
void DBGrid::focusMoved(QWidget *old, QWidget *now)
{
    // One side is null when the application gains or loses the focus, and another window may be a
    // message box; neither counts as leaving the grid, so the cell stays open.
    if (m_readOnly || !old || !now || now->window() != window())
        return;
    const bool wasInside = old == this || isAncestorOf(old);
    const bool isInside = now == this || isAncestorOf(now);
    if (!wasInside || isInside)
        return;
    // finishEditor has already put the focus back into the refused cell, so the new row must not
    // be cancelled.
    if (m_editor && !finishEditor())
        return;
    store::DataSet *ds = dataSet();
    if (ds && ds->active() && ds->state() == store::DataSetState::Insert && !ds->modified())
        guarded([ds] { ds->cancel(); });
}

} // namespace ui
