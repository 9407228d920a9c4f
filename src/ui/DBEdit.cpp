/*
 * Ties a line edit to a field, with an optional input mask taken from the field. Showing goes
 * through applyLimits and shownText into the box; typing is reported to the binding, which gets
 * the text to write from valueToWrite. Keys are screened before they reach QLineEdit, so the
 * binding can refuse the edit while the text is still unchanged.
 */
#include "DBEdit.h"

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
// ASCII digits only; QChar::isDigit would also accept those of other scripts.
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}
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
    // Catches these keys with modifiers that match no standard shortcut.
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)
        return true;
    const QString text = event->text();
    // Ctrl+C may carry text but changes nothing, so keys with these modifiers do not count as
    // typing.
    return !text.isEmpty() && text.at(0).isPrint() &&
           !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

DBEdit::DBEdit(QWidget *parent) : QLineEdit(parent), m_binding(this)
{
    m_binding.setLine(this);
    setValidator(m_binding.validator());
    // Both callbacks are in place before show(), so the binding can already use them there.
    m_binding.populate = [this] { showField(); };
    m_binding.commitText = [this] { return valueToWrite(); };
    connect(this, &QLineEdit::textEdited, this, &DBEdit::userEdited);
    m_binding.show();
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

// Runs at every showField, since the field and its mask can change; the mask is handed to
// QLineEdit only when one of its three parts differs. While a mask is set, the length and letter
// case chosen for the box are not applied.
void DBEdit::applyLimits()
{
    store::Field *f = field();
    const EditMask mask(f ? f->editMask() : QString());
    if (mask.pattern() != m_mask.pattern() || mask.blank() != m_mask.blank() ||
        mask.saveLiterals() != m_mask.saveLiterals()) {
        m_mask = mask;
        setInputMask(m_mask.inputMask());
        // The mask admits digits only; the filter is for free text.
        setValidator(m_mask.isEmpty() ? m_binding.validator() : nullptr);
    }
    if (!m_mask.isEmpty())
        return;
    // A length set on the box wins over the field's own: with 10 set, 10 applies whatever the
    // field allows.
    m_binding.setTypedLength(m_maxChars > 0 ? m_maxChars : typedLengthOf(f));
    m_binding.validator()->setUpperCase(m_charCase == CharCase::Upper);
}

QString DBEdit::shownText() const
{
    store::Field *f = field();
    const QString shown = f && m_binding.link().active() ? f->displayText() : QString();
    return m_mask.isEmpty() ? shown : m_mask.editTextOf(shown);
}

void DBEdit::showField()
{
    applyLimits();
    const QString shown = shownText();
    // setText moves the cursor to the end and clears the undo history, so equal text is left
    // alone. It does not emit textEdited, so userEdited is not called.
    if (shown != displayText())
        setText(shown);
}

void DBEdit::userEdited()
{
    // A masked box drops what does not fit; nothing kept is no change.
    if (!m_mask.isEmpty() && !m_binding.link().modified() && displayText() == shownText())
        return;
    m_binding.edited();
}

// The mask's refusals come before beginEditing, so a rejected key does not start an edit. In a box
// with the pattern 99/99, "a" beeps and stops here, while "/" passes.
void DBEdit::keyPressEvent(QKeyEvent *event)
{
    if (m_binding.escapePressed(event))
        return;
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
        if (!m_binding.beginEditing()) {
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void DBEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    m_binding.focusOut(event);
}

// Throws FieldError while a masked position is still open, after putting the cursor there, so no
// partial value is returned.
QString DBEdit::valueToWrite()
{
    if (m_mask.isEmpty())
        return text();
    // displayText keeps the mask's blanks, so positions match the box; text() would leave them
    // out.
    const QString editText = displayText();
    const int open = m_mask.firstOpenPosition(editText);
    if (open >= 0) {
        QApplication::beep();
        setFocus(Qt::OtherFocusReason);
        deselect();
        setCursorPosition(open);
        throw store::FieldError(QString::fromUtf8(store::msg::invalidInput));
    }
    return m_mask.valueOf(editText);
}

} // namespace ui
