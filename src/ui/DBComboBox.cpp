#include "DBComboBox.h"

#include "DBEdit.h"
#include "Guarded.h"
#include "store/DatasetError.h"
#include "store/Field.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWheelEvent>

namespace ui {

DBComboBox::DBComboBox(QWidget *parent)
    : QComboBox(parent), m_validator(new TypedTextValidator(this))
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // Typed text is written as typed: no completion from the list.
    setCompleter(nullptr);
    setMaxVisibleItems(8);
    lineEdit()->setValidator(m_validator);
    m_link.onDataChange = [this] { showField(); };
    m_link.onUpdateData = [this] { writeField(); };
    connect(lineEdit(), &QLineEdit::textEdited, this, &DBComboBox::userEdited);
    connect(this, &QComboBox::activated, this, &DBComboBox::userEdited);
    showField();
}

void DBComboBox::setItems(const QStringList &items)
{
    m_showing = true;
    const QString text = currentText();
    clear();
    addItems(items);
    m_showing = false;
    showField();
    if (m_link.modified())
        setEditText(text);
}

void DBComboBox::showField()
{
    store::Field *f = m_link.field();
    const QString shown = f && m_link.active() ? f->displayText() : QString();
    const int length = f && f->type() == store::FieldType::Text ? f->size() : 0;
    // Setting the length resets the caret, so only when it changes.
    if (lineEdit()->maxLength() != (length > 0 ? length : 32767))
        lineEdit()->setMaxLength(length > 0 ? length : 32767);
    m_validator->setMaxLength(length);
    if (!m_showing) {
        m_showing = true;
        const int index = findText(shown, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index != currentIndex())
            setCurrentIndex(index);
        if (currentText() != shown)
            setEditText(shown);
        m_showing = false;
    }
    lineEdit()->setReadOnly(!m_link.canModify());
}

bool DBComboBox::beginEditing()
{
    if (m_link.editing())
        return true;
    QLineEdit *line = lineEdit();
    const QString before = currentText();
    const int cursor = line->cursorPosition();
    const int selStart = line->selectionStart();
    const int selLength = int(line->selectedText().size());
    bool editing = false;
    guarded([&] { editing = m_link.edit(); });
    if (currentText() == before) {
        if (selStart >= 0)
            line->setSelection(selStart, selLength);
        else
            line->setCursorPosition(cursor);
    }
    return editing;
}

void DBComboBox::userEdited()
{
    if (m_showing)
        return;
    if (!m_link.editing()) {
        const QString typed = currentText();
        if (!beginEditing()) {
            showField();
            return;
        }
        if (currentText() != typed)
            setEditText(typed);
    }
    m_link.setModified();
}

void DBComboBox::showPopup()
{
    if (!beginEditing())
        return;
    QComboBox::showPopup();
}

void DBComboBox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        m_link.reset();
        lineEdit()->selectAll();
        event->accept();
        return;
    }
    const int key = event->key();
    const bool choosing = key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp ||
                          key == Qt::Key_PageDown;
    if ((choosing && !(event->modifiers() & Qt::AltModifier)) || keyChangesText(event)) {
        if (!beginEditing()) {
            event->accept();
            return;
        }
    }
    QComboBox::keyPressEvent(event);
}

void DBComboBox::wheelEvent(QWheelEvent *event)
{
    // The wheel chooses only in the box being typed in, never one passed over.
    if (!hasFocus() || !beginEditing()) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

void DBComboBox::focusOutEvent(QFocusEvent *event)
{
    QComboBox::focusOutEvent(event);
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    if (m_link.modified())
        guarded([&] { m_link.updateRecord(); });
}

void DBComboBox::writeField()
{
    store::Field *f = m_link.field();
    if (!f)
        return;
    if (!m_link.editing())
        m_link.edit();
    try {
        f->setAsString(currentText());
    } catch (const store::FieldError &) {
        setFocus(Qt::OtherFocusReason);
        lineEdit()->selectAll();
        throw;
    }
}

} // namespace ui
