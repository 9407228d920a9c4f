#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <utility>
#include <vector>

namespace ui {

// A modal window minimised on its own would leave the windows under it up
// and ignoring every click, with no way back where the desktop has no task
// bar. Minimising a modal window minimises the whole program; restoring any
// of its windows restores them all, the modal ones on top.
class MinimiseTogether : public QObject
{
    Q_OBJECT
public:
    // Watches the application's windows; once per application.
    static void install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit MinimiseTogether(QObject *parent) : QObject(parent) {}
    void minimiseAll(QWidget *modal, Qt::WindowStates modalState);
    void restoreAll();

    // Each window minimised with the program, and its state before.
    std::vector<std::pair<QPointer<QWidget>, Qt::WindowStates>> m_minimised;
    bool m_busy = false;
};

} // namespace ui
