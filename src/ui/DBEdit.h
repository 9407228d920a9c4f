#pragma once

#include "EditMask.h"
#include "TextBinding.h"

#include <QLineEdit>

namespace ui {

enum class CharCase
{
    Normal,
    Upper
};

// Edit box bound to one field: shows the field's text, puts the data set into
// edit as soon as something is typed, cut, pasted or deleted, and writes the
// typed text when the focus moves on inside the window or when the data set
// settles or posts. Fields with an edit mask are typed against it.
class DBEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit DBEdit(QWidget *parent = nullptr);

    void setDataSource(store::DataSource *source) { m_binding.link().setDataSource(source); }
    store::DataSource *dataSource() const { return m_binding.link().dataSource(); }
    void setDataField(const QString &name) { m_binding.link().setFieldName(name); }
    const QString &dataField() const { return m_binding.link().fieldName(); }
    store::Field *field() const { return m_binding.link().field(); }

    void setCharCase(CharCase charCase);
    CharCase charCase() const { return m_charCase; }
    // Maximum typed length; 0 takes the size of a text field.
    void setMaxChars(int length);
    int maxChars() const { return m_maxChars; }
    const EditMask &editMask() const { return m_mask; }

    bool isPending() const { return m_binding.link().modified(); }
    // Writes the pending text now; throws when the field refuses it.
    void updateRecord() { m_binding.link().updateRecord(); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void showField();
    QString shownText() const; // the field's value as the box shows it
    QString valueToWrite();
    void userEdited();
    void applyLimits();

    TextBinding m_binding;
    EditMask m_mask;
    CharCase m_charCase = CharCase::Normal;
    int m_maxChars = 0;
};

// Whether a key press would change the text of a box.
bool keyChangesText(const QKeyEvent *event);

} // namespace ui
