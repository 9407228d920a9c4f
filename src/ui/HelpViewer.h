#pragma once

#include <QPointer>
#include <QWidget>

class QTextBrowser;
class QToolButton;

namespace ui {

// Our help viewer: a window of its own, not modal, showing the shipped HTML
// help pages with links, back, forward and a contents button. One viewer per
// owner; asking again brings it forward at the contents page.
class HelpViewer : public QWidget
{
    Q_OBJECT
public:
    static HelpViewer *showContents(const QString &contentsPage, QWidget *owner);
    // The viewer open for owner, if any (tests).
    static HelpViewer *viewerOf(QWidget *owner);

    QTextBrowser *browser() const { return m_browser; }
    void goToContents();

private:
    HelpViewer(const QString &contentsPage, QWidget *owner);

    QString m_contentsPage;
    QTextBrowser *m_browser = nullptr;
    QToolButton *m_back = nullptr;
    QToolButton *m_forward = nullptr;
    QToolButton *m_contents = nullptr;
};

} // namespace ui
