#include "DBEdit.h"

#include "Guarded.h"
#include "store/DataSet.h"
#include "store/DatasetError.h"
#include "store/Field.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QRegularExpression>

namespace ui {

namespace {
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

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
} // namespace

bool keyChangesText(const QKeyEvent *event)
{
    if (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut) ||
        event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo) ||
        event->matches(QKeySequence::Delete) || event->matches(QKeySequence::Backspace) ||
        event->matches(QKeySequence::DeleteEndOfWord) ||
        event->matches(QKeySequence::DeleteStartOfWord) ||
        event->matches(QKeySequence::DeleteEndOfLine) ||
        event->matches(QKeySequence::DeleteCompleteLine))
        return true;
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)
        return true;
    const QString text = event->text();
    return !text.isEmpty() && text.at(0).isPrint() &&
           !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

DBEdit::DBEdit(QWidget *parent) : QLineEdit(parent), m_validator(new TypedTextValidator(this))
{
    setValidator(m_validator);
    m_link.onDataChange = [this] { showField(); };
    m_link.onUpdateData = [this] { writeField(); };
    connect(this, &QLineEdit::textEdited, this, &DBEdit::userEdited);
    showField();
}

void DBEdit::setCharCase(CharCase charCase)
{
    m_charCase = charCase;
    applyLimits();
}

void DBEdit::setMaxChars(int length)
{
    m_maxChars = length;
    applyLimits();
}

void DBEdit::applyLimits()
{
    store::Field *f = m_link.field();
    const EditMask mask(f ? f->editMask() : QString());
    if (mask.pattern() != m_mask.pattern() || mask.blank() != m_mask.blank() ||
        mask.saveLiterals() != m_mask.saveLiterals()) {
        m_mask = mask;
        setInputMask(m_mask.inputMask());
        // The mask admits digits only; the filter is for free text.
        setValidator(m_mask.isEmpty() ? m_validator : nullptr);
    }
    if (!m_mask.isEmpty())
        return;
    int length = m_maxChars;
    if (length <= 0 && f && f->type() == store::FieldType::Text)
        length = f->size();
    // Setting the length resets the caret, so only when it changes.
    if (maxLength() != (length > 0 ? length : 32767))
        QLineEdit::setMaxLength(length > 0 ? length : 32767);
    m_validator->setMaxLength(length > 0 ? length : 0);
    m_validator->setUpperCase(m_charCase == CharCase::Upper);
}

QString DBEdit::shownText() const
{
    store::Field *f = m_link.field();
    const QString shown = f && m_link.active() ? f->displayText() : QString();
    return m_mask.isEmpty() ? shown : m_mask.editTextOf(shown);
}

void DBEdit::showField()
{
    applyLimits();
    const QString shown = shownText();
    if (shown != displayText())
        setText(shown);
    setReadOnly(!m_link.canModify());
}

bool DBEdit::beginEditing()
{
    if (m_link.editing())
        return true;
    // Entering edit may show the record again; keep the caret where the user put it.
    const QString before = displayText();
    const int cursor = cursorPosition();
    const int selStart = selectionStart();
    const int selLength = int(selectedText().size());
    bool editing = false;
    guarded([&] { editing = m_link.edit(); });
    if (displayText() == before) {
        if (selStart >= 0)
            setSelection(selStart, selLength);
        else
            setCursorPosition(cursor);
    }
    return editing;
}

void DBEdit::userEdited()
{
    // A masked box drops what does not fit; nothing kept is no change.
    if (!m_mask.isEmpty() && !m_link.modified() && displayText() == shownText())
        return;
    if (!m_link.editing()) {
        // Pasted or dropped without a key: start editing now and keep the new text.
        const QString typed = text();
        const int cursor = cursorPosition();
        if (!beginEditing()) {
            showField();
            return;
        }
        if (text() != typed) {
            setText(typed);
            setCursorPosition(cursor);
        }
    }
    m_link.setModified();
}

void DBEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        m_link.reset();
        selectAll();
        event->accept();
        return;
    }
    if (!isReadOnly() && keyChangesText(event)) {
        const bool typed = !event->text().isEmpty() && event->text().at(0).isPrint() &&
                           !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        const QChar c = typed ? event->text().at(0) : QChar();
        // A masked box takes digits, and its own literals, which step over them.
        if (!m_mask.isEmpty() && typed && !isDigit(c) && !m_mask.pattern().contains(c)) {
            QApplication::beep(); // digits only in a masked box
            event->accept();
            return;
        }
        if (!m_mask.isEmpty() && (event->matches(QKeySequence::Paste)) &&
            !QApplication::clipboard()->text().contains(
                QRegularExpression(QStringLiteral("[0-9]")))) {
            QApplication::beep(); // nothing in it a masked box could take
            event->accept();
            return;
        }
        if (!beginEditing()) {
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void DBEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // Leaving the window (another window, a menu, a message box) writes nothing.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    if (!m_link.modified())
        return;
    QWidget *taker = QApplication::focusWidget();
    const bool written = guarded([&] { m_link.updateRecord(); });
    if (!written && event->reason() == Qt::MouseFocusReason && taker && taker != this)
        new SwallowClick(taker);
}

void DBEdit::writeField()
{
    store::Field *f = m_link.field();
    if (!f)
        return;
    QString value = text();
    if (!m_mask.isEmpty()) {
        const QString editText = displayText();
        const int open = m_mask.firstOpenPosition(editText);
        if (open >= 0) {
            QApplication::beep();
            setFocus(Qt::OtherFocusReason);
            deselect();
            setCursorPosition(open);
            throw store::FieldError(QString::fromLatin1(store::msg::invalidInput));
        }
        value = m_mask.valueOf(editText);
    }
    if (!m_link.editing())
        m_link.edit();
    try {
        f->setAsString(value);
    } catch (const store::FieldError &) {
        setFocus(Qt::OtherFocusReason);
        selectAll();
        throw;
    }
}

} // namespace ui
