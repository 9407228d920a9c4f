/*
 * Hands requests for a calculator, mail, a web address or help to the desktop or to the help
 * viewer. Each request first resolves its target, and where a lookup or check finds nothing usable
 * it quietly does nothing. No outcome is reported to the caller.
 */
#include "DeskServices.h"

#include "HelpViewer.h"
#include "core/DataFolder.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace ui::desk {

QStringList calculatorCandidates()
{
#ifdef Q_OS_WIN
    return {QStringLiteral("calc.exe")};
#else
    // Tried in this order, so an earlier name wins when several are installed.
    return {QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"),
            QStringLiteral("galculator"), QStringLiteral("mate-calc"), QStringLiteral("xcalc")};
#endif
}

QString findCalculator()
{
    for (const QString &name : calculatorCandidates()) {
        const QString path = QStandardPaths::findExecutable(name);
        if (!path.isEmpty())
            return path;
    }
    return {};
}

void startCalculator()
{
    const QString program = findCalculator();
    if (!program.isEmpty())
        QProcess::startDetached(program, {});
}

void openMail(const QString &address)
{
    QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + address));
}

void openWebAddress(const QString &address)
{
    const QUrl url = QUrl::fromUserInput(address);
    // Text that cannot be made into a URL is dropped here.
    if (url.isValid())
        QDesktopServices::openUrl(url);
}

QString helpContentsPath(const QString &helpFile)
{
    // "HelpZendraII.hlp" is shipped as the folder "HelpZendraII" of HTML
    // pages among the shared files; its contents page is index.html.
    const QString base = QFileInfo(helpFile).completeBaseName();
    if (base.isEmpty())
        return {};
    const QString page = core::sharedFile(base + QStringLiteral("/index.html"));
    // Checks that the page exists, so showHelpContents() can take an empty path as nothing to
    // show.
    return QFileInfo(page).isFile() ? page : QString();
}

void showHelpContents(const QString &helpFile, QWidget *owner)
{
    const QString page = helpContentsPath(helpFile);
    if (page.isEmpty())
        return;
    HelpViewer::showContents(page, owner);
}

} // namespace ui::desk
