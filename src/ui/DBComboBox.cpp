/*
 * Ties an editable combo box to a field through TextBinding. The binding calls showField to bring
 * the field's text into the box, while typing and choosing from the list go back through
 * userEdited. m_showing marks changes made by the code itself, so they are not taken for the
 * user's. Actions that could change the text first ask the binding to begin editing and are
 * dropped if it refuses.
 */
#include "DBComboBox.h"

#include "DBEdit.h"
#include "store/Field.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QWheelEvent>

namespace ui {

DBComboBox::DBComboBox(QWidget *parent) : QComboBox(parent), m_binding(this)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // Typed text is written as typed: no completion from the list.
    setCompleter(nullptr);
    setMaxVisibleItems(8);
    m_binding.setLine(lineEdit());
    lineEdit()->setValidator(m_binding.validator());
    m_binding.populate = [this] { showField(); };
    connect(lineEdit(), &QLineEdit::textEdited, this, &DBComboBox::userEdited);
    connect(this, &QComboBox::activated, this, &DBComboBox::userEdited);
    m_binding.show();
}

void DBComboBox::setItems(const QStringList &items)
{
    m_showing = true;
    // Taken before clear() can lose it; a pending edit gets it back after the field is shown.
    const QString text = currentText();
    clear();
    addItems(items);
    m_showing = false;
    m_binding.show();
    if (m_binding.link().modified())
        setEditText(text);
}

void DBComboBox::showField()
{
    store::Field *f = m_binding.link().field();
    const QString shown = f && m_binding.link().active() ? f->displayText() : QString();
    m_binding.setTypedLength(typedLengthOf(f));
    if (m_showing)
        return;
    m_showing = true;
    // Text not in the list gives index -1, which empties the line. The text is therefore set after
    // the index.
    const int index = findText(shown, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index != currentIndex())
        setCurrentIndex(index);
    if (currentText() != shown)
        setEditText(shown);
    m_showing = false;
}

void DBComboBox::userEdited()
{
    if (!m_showing)
        m_binding.edited();
}

void DBComboBox::showPopup()
{
    if (!m_binding.beginEditing())
        return;
    QComboBox::showPopup();
}

void DBComboBox::keyPressEvent(QKeyEvent *event)
{
    if (m_binding.escapePressed(event))
        return;
    const int key = event->key();
    // Alt+Down opens the list instead of choosing, and showPopup asks for editing itself.
    const bool choosing = key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp ||
                          key == Qt::Key_PageDown;
    if ((choosing && !(event->modifiers() & Qt::AltModifier)) || keyChangesText(event)) {
        if (!m_binding.beginEditing()) {
            event->accept();
            return;
        }
    }
    QComboBox::keyPressEvent(event);
}

void DBComboBox::wheelEvent(QWheelEvent *event)
{
    // The wheel chooses only in the box being typed in, never one passed over.
    if (!hasFocus() || !m_binding.beginEditing()) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

void DBComboBox::focusOutEvent(QFocusEvent *event)
{
    QComboBox::focusOutEvent(event);
    m_binding.focusOut(event);
}

} // namespace ui
