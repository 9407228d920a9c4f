#pragma once

#include "FieldLink.h"

#include <QComboBox>

namespace ui {

// Drop-down box bound to one text field: offers its list but takes any typed
// text, and writes the choice or the text unchanged, at the same moments as
// an edit box. Opening the list puts the data set into edit.
class DBComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit DBComboBox(QWidget *parent = nullptr);

    void setDataSource(store::DataSource *source) { m_link.setDataSource(source); }
    store::DataSource *dataSource() const { return m_link.dataSource(); }
    void setDataField(const QString &name) { m_link.setFieldName(name); }
    const QString &dataField() const { return m_link.fieldName(); }
    void setItems(const QStringList &items);

    bool isPending() const { return m_link.modified(); }
    void updateRecord() { m_link.updateRecord(); }

    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void showField();
    void writeField();
    void userEdited();
    bool beginEditing();

    FieldLink m_link;
    TypedTextValidator *m_validator;
    bool m_showing = false;
};

} // namespace ui
