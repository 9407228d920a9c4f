/*
 * Passes each message box through ask, which gives the request to the installed handler or else
 * shows an application-modal QMessageBox. The public functions fill in kind, text and title. A
 * bool is enough for all kinds but Question, whose third answer comes back through the optional
 * that the request points to. The handler and the application title are shared by the whole
 * program.
 */
#include "MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace ui {

namespace {
BoxHandler boxHandler;
QString appTitle = QStringLiteral("Zendra II");

bool ask(const BoxRequest &request)
{
    // The handler replaces the dialog completely; no widget is created.
    if (boxHandler)
        return boxHandler(request);
    QMessageBox box(QApplication::activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    box.setText(request.text);
    box.setWindowTitle(request.title);
    switch (request.kind) {
    case BoxKind::Confirmation:
        box.setIcon(QMessageBox::Critical);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        return box.exec() == QMessageBox::Yes;
    case BoxKind::DeleteRecord:
        box.setIcon(QMessageBox::Question);
        // This creates the buttons, so it must come before their texts are changed below.
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Ok);
        // This dialog keeps its English texts when Qt's own are in Portuguese.
        box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
        box.button(QMessageBox::Cancel)->setText(QStringLiteral("Cancel"));
        return box.exec() == QMessageBox::Ok;
    case BoxKind::Information:
        box.setIcon(QMessageBox::Information);
        box.setStandardButtons(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
        break;
    case BoxKind::StandardError:
        box.setIcon(QMessageBox::Critical);
        box.setStandardButtons(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
        break;
    case BoxKind::Warning:
        box.setIcon(QMessageBox::Warning);
        box.setStandardButtons(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
        break;
    case BoxKind::Question: {
        box.setIcon(QMessageBox::Question);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
        const int chosen = box.exec();
        // Whatever is neither Yes nor No, such as Esc, counts as Cancel.
        if (request.answer)
            *request.answer = chosen == QMessageBox::Yes  ? Answer::Yes
                              : chosen == QMessageBox::No ? Answer::No
                                                          : Answer::Cancel;
        return chosen == QMessageBox::Yes;
    }
    }
    // Reached by the kinds with a single OK button, where there is nothing to choose and the
    // result is true.
    box.exec();
    return true;
}
} // namespace

void setBoxHandler(BoxHandler handler)
{
    boxHandler = std::move(handler);
}

bool confirmationBox(const QString &text, const QString &title)
{
    return ask({BoxKind::Confirmation, text, title});
}

void informationBox(const QString &text)
{
    // A carriage return in the text starts a new line.
    QString shown = text;
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // A handler receives the caller's text unchanged; only the real box gets the converted line
    // breaks.
    ask({BoxKind::Information, boxHandler ? text : shown, QStringLiteral("Information")});
}

void standardErrorBox(const QString &message)
{
    ask({BoxKind::StandardError, errorBoxText(message), appTitle});
}

bool deleteRecordBox()
{
    return ask(
        {BoxKind::DeleteRecord, QStringLiteral("Delete record?"), QStringLiteral("Confirm")});
}

void warningBox(const QString &text, const QString &title)
{
    ask({BoxKind::Warning, text, title});
}

Answer questionBox(const QString &text, const QString &title)
{
    std::optional<Answer> answer;
    const bool yes = ask({BoxKind::Question, text, title, &answer});
    // The real box fills in the answer. A handler may return only a bool, and then false means No;
    // to give Cancel it has to set the answer itself.
    return answer.value_or(yes ? Answer::Yes : Answer::No);
}

QString errorBoxText(const QString &message)
{
    // Compares character codes: "Falha" gets a period because "a" sorts after ".", "Falha." and
    // "Falha!" stay as they are, and "Falha?" becomes "Falha?.". An empty message stays empty.
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void setApplicationTitle(const QString &title)
{
    appTitle = title;
    // An empty display name keeps Qt from adding it to window captions on platforms where it
    // would; the title lives in appTitle alone.
    QApplication::setApplicationDisplayName(QString());
}

QString applicationTitle()
{
    return appTitle;
}

} // namespace ui
