#include "TextBinding.h"

#include "Guarded.h"
#include "WhenShown.h"
#include "store/DatasetError.h"
#include "store/Field.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace ui {

namespace {
// A refused value keeps the focus in its box, so the click that tried to take
// the focus away must not go on to press the button: swallow its press and
// release, once.
class SwallowClick : public QObject
{
public:
    explicit SwallowClick(QWidget *target) : QObject(target) { target->installEventFilter(this); }

protected:
    bool eventFilter(QObject *target, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            return true;
        case QEvent::MouseButtonRelease:
            done(target);
            return true;
        case QEvent::KeyPress:
        case QEvent::FocusIn:
            done(target);
            return false;
        default:
            return false;
        }
    }

private:
    void done(QObject *target)
    {
        target->removeEventFilter(this);
        deleteLater();
    }
};

constexpr int unlimited = 32767; // QLineEdit's own default
} // namespace

int typedLengthOf(const store::Field *field)
{
    return field && field->type() == store::FieldType::Text ? field->size() : 0;
}

TextBinding::TextBinding(QWidget *control)
    : m_control(control), m_validator(new TypedTextValidator(control)),
      m_whenShown(new WhenShown(control, [this] { showNow(); }))
{
    m_link.onDataChange = [this] { show(); };
    m_link.onUpdateData = [this] { commit(); };
}

void TextBinding::show()
{
    m_whenShown->request();
}

void TextBinding::showNow()
{
    if (populate)
        populate();
    m_line->setReadOnly(!m_link.canModify());
}

void TextBinding::setTypedLength(int length)
{
    // Setting the length resets the caret, so only when it changes.
    const int limit = length > 0 ? length : unlimited;
    if (m_line->maxLength() != limit)
        m_line->setMaxLength(limit);
    m_validator->setMaxLength(length > 0 ? length : 0);
}

bool TextBinding::beginEditing()
{
    if (m_link.editing())
        return true;
    // Entering edit may show the record again; keep the caret where the user put it.
    const QString before = m_line->displayText();
    const int cursor = m_line->cursorPosition();
    const int selStart = m_line->selectionStart();
    const int selLength = int(m_line->selectedText().size());
    bool editing = false;
    guarded([&] { editing = m_link.edit(); });
    if (m_line->displayText() == before) {
        if (selStart >= 0)
            m_line->setSelection(selStart, selLength);
        else
            m_line->setCursorPosition(cursor);
    }
    return editing;
}

void TextBinding::edited()
{
    if (!m_link.editing()) {
        // Changed without a key (pasted, dropped, chosen): start editing now
        // and keep the new text.
        const QString typed = m_line->text();
        const int cursor = m_line->cursorPosition();
        if (!beginEditing()) {
            show();
            return;
        }
        if (m_line->text() != typed) {
            m_line->setText(typed);
            m_line->setCursorPosition(cursor);
        }
    }
    m_link.setModified();
}

bool TextBinding::escapePressed(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier)
        return false;
    // With nothing to drop, the key goes on to the window.
    const bool dropped = m_link.modified();
    m_link.reset();
    m_line->selectAll();
    event->setAccepted(dropped);
    return true;
}

void TextBinding::focusOut(QFocusEvent *event)
{
    // Leaving the window (another window, a menu, a message box) writes nothing.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    if (!m_link.modified())
        return;
    QWidget *taker = QApplication::focusWidget();
    const bool written = guarded([&] { m_link.updateRecord(); });
    if (!written && event->reason() == Qt::MouseFocusReason && taker && taker != m_control &&
        !m_control->isAncestorOf(taker))
        new SwallowClick(taker);
}

void TextBinding::commit()
{
    store::Field *f = m_link.field();
    if (!f)
        return;
    const QString value = commitText ? commitText() : m_line->text();
    if (!m_link.editing())
        m_link.edit();
    try {
        f->setAsString(value);
    } catch (const store::FieldError &) {
        m_control->setFocus(Qt::OtherFocusReason);
        m_line->selectAll();
        throw;
    }
}

} // namespace ui
