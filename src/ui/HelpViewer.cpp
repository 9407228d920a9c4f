/*
 * Shows the HTML help in a window of its own and reuses that window for the same owner.
 * showContents finds an open viewer among the owner's direct children by object name, so no
 * separate record of it is kept. Moving between pages is left to QTextBrowser, whose history
 * signals enable and disable the back and forward buttons.
 */
#include "HelpViewer.h"

#include "Form.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace ui {

namespace {
const char *const viewerName = "HelpViewer";
}

HelpViewer::HelpViewer(const QString &contentsPage, QWidget *owner)
    : QWidget(owner, Qt::Window), m_contentsPage(contentsPage)
{
    // viewerOf searches by this name; without it each request would open another window.
    setObjectName(QLatin1String(viewerName));
    // Closing destroys the viewer, so a pointer from showContents must not be used after that; the
    // next request builds a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Zendra II - Ajuda"));
    setFont(defaultFont());

    m_contents = new QToolButton(this);
    m_contents->setText(QStringLiteral("&Conteúdo"));
    m_back = new QToolButton(this);
    m_back->setText(QStringLiteral("<< &Voltar"));
    m_forward = new QToolButton(this);
    m_forward->setText(QStringLiteral("&Avançar >>"));
    m_browser = new QTextBrowser(this);
    // Pages link to each other; outside addresses go to the desktop.
    m_browser->setOpenLinks(true);
    m_browser->setOpenExternalLinks(true);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_contents);
    buttons->addWidget(m_back);
    buttons->addWidget(m_forward);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(buttons);
    layout->addWidget(m_browser);

    connect(m_contents, &QToolButton::clicked, this, &HelpViewer::goToContents);
    connect(m_back, &QToolButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QToolButton::clicked, m_browser, &QTextBrowser::forward);
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QToolButton::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QToolButton::setEnabled);
    // There is no history yet, so both buttons start disabled until the signals above say
    // otherwise.
    m_back->setEnabled(false);
    m_forward->setEnabled(false);

    resize(560, 460);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    // Loaded last, when the browser and its connections are in place.
    goToContents();
}

void HelpViewer::goToContents()
{
    m_browser->setSource(QUrl::fromLocalFile(m_contentsPage));
}

HelpViewer *HelpViewer::viewerOf(QWidget *owner)
{
    // With no owner there is nothing to search, so each such request creates a new viewer.
    if (!owner)
        return nullptr;
    return owner->findChild<HelpViewer *>(QLatin1String(viewerName), Qt::FindDirectChildrenOnly);
}

HelpViewer *HelpViewer::showContents(const QString &contentsPage, QWidget *owner)
{
    HelpViewer *viewer = viewerOf(owner);
    if (!viewer)
        viewer = new HelpViewer(contentsPage, owner);
    else
        viewer->goToContents();
    viewer->show();
    // show() alone would not bring an already open viewer in front of other windows.
    viewer->raise();
    viewer->activateWindow();
    return viewer;
}

} // namespace ui
