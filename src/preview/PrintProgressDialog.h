#pragma once

#include <QDialog>
#include <exception>
#include <functional>

class QLabel;
class QPushButton;
class QTimer;

namespace printing {

// The small "Printing progress" window. Runs one step per turn of the event
// loop until the work is done or "Cancel" is pressed.
class PrintProgressDialog : public QDialog
{
    Q_OBJECT
public:
    // step returns false when the work is done; status is shown after each step.
    PrintProgressDialog(std::function<bool()> step, std::function<QString()> status,
                        QWidget *parent = nullptr);

    // True when the work ran to its end; false when cancelled.
    bool run();
    QPushButton *cancelButton() const { return m_cancel; }
    QLabel *statusLabel() const { return m_status; }

private:
    void doStep();

    std::function<bool()> m_step;
    std::function<QString()> m_statusText;
    QLabel *m_status;
    QPushButton *m_cancel;
    QTimer *m_timer;
    bool m_done = false;
    std::exception_ptr m_failure;
};

} // namespace printing
