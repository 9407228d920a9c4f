#pragma once

#include "store/LockWait.h"

#include <QString>
#include <memory>

class QLabel;
class QWidget;

namespace ui {

// A small frameless line over a window (the screen's centre when none),
// shown at once without taking the focus: "Aguardando..." while something
// waits for another counter.
std::unique_ptr<QLabel> showWaitNotice(const QString &text, QWidget *over);

// While a post waits for another counter's lock: a busy pointer and
// "Aguardando o outro terminal…" over the waiting window, the windows kept
// painting and answering between the tries. Typing and clicks wait for the
// end of the wait, so no handler runs into the data set meanwhile.
class LockWaitNotice : public store::LockWait
{
public:
    LockWaitNotice();
    ~LockWaitNotice() override;
    void begin() override;
    void pause(int ms) override;
    void end() override;

    static QString text();

private:
    std::unique_ptr<QLabel> m_notice;
};

} // namespace ui
