#pragma once

#include "FieldLink.h"

#include <QString>
#include <functional>

class QFocusEvent;
class QKeyEvent;
class QLineEdit;
class QWidget;

namespace ui {

class WhenShown;

// What every control that types into a field shares, whatever its kind: the
// link to the field, entering edit on the first change, Esc, writing on a
// focus move within the window and the path of a refused value. The control
// says only how it shows the field (populate) and which text it writes
// (commitText), and gives the line edit the user types into (setLine).
class TextBinding
{
public:
    explicit TextBinding(QWidget *control);
    TextBinding(const TextBinding &) = delete;
    TextBinding &operator=(const TextBinding &) = delete;

    FieldLink &link() { return m_link; }
    const FieldLink &link() const { return m_link; }
    TypedTextValidator *validator() const { return m_validator; }
    void setLine(QLineEdit *line) { m_line = line; }

    // Puts the field's value on screen.
    std::function<void()> populate;
    // The text to write; may throw to refuse it before the field sees it.
    // Empty: the line's text.
    std::function<QString()> commitText;

    // Shows the field again, read-only where it cannot be changed; a hidden
    // control does so when it is next shown.
    void show();
    // Limits typing to length characters (0: none).
    void setTypedLength(int length);
    // Enters edit, keeping the caret where the user put it; false (after
    // showing any failure) when the field cannot be changed now.
    bool beginEditing();
    // The user changed the text (typed, pasted, dropped, chose from a list).
    void edited();
    // Esc drops the pending text; returns whether the key was Esc. The event
    // stays accepted only when there was text to drop, else it goes on to
    // the window.
    bool escapePressed(QKeyEvent *event);
    // Call after the control's own focus-out handling.
    void focusOut(QFocusEvent *event);

private:
    void commit();
    void showNow();

    QWidget *m_control;
    QLineEdit *m_line = nullptr;
    TypedTextValidator *m_validator;
    WhenShown *m_whenShown;
    FieldLink m_link;
};

// The typed length a field allows: the size of a text field, else no limit.
int typedLengthOf(const store::Field *field);

} // namespace ui
