#pragma once

#include "TextBinding.h"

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

    void setDataSource(store::DataSource *source) { m_binding.link().setDataSource(source); }
    store::DataSource *dataSource() const { return m_binding.link().dataSource(); }
    void setDataField(const QString &name) { m_binding.link().setFieldName(name); }
    const QString &dataField() const { return m_binding.link().fieldName(); }
    void setItems(const QStringList &items);

    bool isPending() const { return m_binding.link().modified(); }
    void updateRecord() { m_binding.link().updateRecord(); }

    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void showField();
    void userEdited();

    TextBinding m_binding;
    bool m_showing = false;
};

} // namespace ui
