#pragma once

#include "DataSetModel.h"

#include <QLineEdit>
#include <QPointer>
#include <QTableView>

namespace ui {

class GridDelegate;

// The data-aware grid: a view over a data source whose selected row is the
// data set's current record, both ways. Read-only, or editable in place:
// typing enters edit (insert on an empty set), the text is written on a
// move to another cell or row, Enter, or leaving the grid; Insert and Down
// on the last row start a new row; Ctrl+Delete asks, then deletes; Esc
// reverts the cell, or abandons the row when the cell is unchanged. Tab
// moves between cells; Ctrl+Tab and Ctrl+Shift+Tab leave the grid.
class DBGrid : public QTableView
{
    Q_OBJECT
public:
    explicit DBGrid(QWidget *parent = nullptr);
    ~DBGrid() override;

    void setDataSource(store::DataSource *source);
    store::DataSource *dataSource() const { return m_model->dataSource(); }
    store::DataSet *dataSet() const { return m_model->dataSet(); }
    DataSetModel *dataModel() const { return m_model; }

    // Columns with their titles and widths; empty: every field.
    void setColumns(const QVector<GridColumn> &columns);
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }

    // The in-place editor while a cell is being typed, else null.
    QLineEdit *cellEditor() const { return m_editor; }

signals:
    // A double click anywhere over the rows.
    void DblClick();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyboardSearch(const QString &) override {}
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void commitData(QWidget *editor) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    bool countRowsReached(const QKeyEvent *event);
    friend class GridDelegate;
    void followCurrentRecord();
    void prefetchVisible();
    void applyColumnWidths();
    void selectRow(int row);
    bool writeEditor(); // false when the text was refused (already reported)
    void writeEditorOrThrow();
    void dropEditor();
    bool finishEditor(); // write then close; false (editor kept) when refused
    void editorTextEdited();
    void revertEditor();
    void escapePressed();
    void startTyping(QKeyEvent *event);
    void insertRow(bool atEnd);
    void deleteRow();
    void focusMoved(QWidget *old, QWidget *now);
    void leave(bool forwards);
    int currentColumnOr0() const;

    DataSetModel *m_model;
    GridDelegate *m_delegate;
    QPointer<QLineEdit> m_editor;
    int m_editorColumn = -1;
    bool m_editorModified = false;
    bool m_readOnly = true;
    bool m_syncing = false;
    bool m_writing = false;
    bool m_keepEditor = false;
    bool m_followPending = false; // moved while hidden: caught up when shown
    bool m_widthsPending = false; // reset while hidden: widths set again when shown
    int m_column = 0;
};

} // namespace ui
