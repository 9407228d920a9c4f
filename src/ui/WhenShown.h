#pragma once

#include <QObject>
#include <functional>

class QWidget;

namespace ui {

// Runs a control's refresh at once while it is visible, else once, when it
// is next shown: windows created hidden follow every record move without
// laying out text that nobody sees.
class WhenShown : public QObject
{
public:
    WhenShown(QWidget *control, std::function<void()> refresh);

    void request();
    bool pending() const { return m_pending; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_control;
    std::function<void()> m_refresh;
    bool m_pending = false;
};

} // namespace ui
