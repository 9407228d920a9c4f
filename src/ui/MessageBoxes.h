#pragma once

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace ui {

// The program's message boxes, behind one seam that tests answer.
enum class BoxKind
{
    Confirmation,  // stop icon, Yes/No, caller's text and title
    Information,   // information icon, "Information", OK (Enter and Esc)
    StandardError, // application title, stop icon, OK
    DeleteRecord,  // "Delete record?", "Confirm", question icon, OK/Cancel
    Warning,       // a plain notice of our own (e.g. no printer)
    Question,      // question icon, Sim/Não/Cancelar (the program's end)
};

enum class Answer
{
    Yes,
    No,
    Cancel
};

struct BoxRequest
{
    BoxKind kind;
    QString text;
    QString title;
    // For a Question: a handler may set the answer here; otherwise its
    // true means Yes and false No.
    std::optional<Answer> *answer = nullptr;
};

// Returns true for Yes / OK.
using BoxHandler = std::function<bool(const BoxRequest &)>;

// Replaces the real dialogs (tests); an empty handler restores them.
void setBoxHandler(BoxHandler handler);

bool confirmationBox(const QString &text, const QString &title);
void informationBox(const QString &text);
void standardErrorBox(const QString &message);
bool deleteRecordBox();
void warningBox(const QString &text, const QString &title);
// Yes, No or Cancel, Yes the default and Esc Cancel.
Answer questionBox(const QString &text, const QString &title);

// The standard error box's text: the message, plus a period when its last
// character sorts after ".".
QString errorBoxText(const QString &message);

// The application title, caption of the standard error box.
void setApplicationTitle(const QString &title);
QString applicationTitle();

} // namespace ui
