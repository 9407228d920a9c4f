/*
 * Runs a long job behind a modal dialog that stays responsive: a timer calls the step function
 * from the dialog's own event loop, so Cancel is handled between steps. run() starts the timer,
 * blocks in exec(), then returns the outcome or rethrows what a step threw.
 */
#include "PrintProgressDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

namespace printing {

PrintProgressDialog::PrintProgressDialog(std::function<bool()> step,
                                         std::function<QString()> status, QWidget *parent)
    : QDialog(parent), m_step(std::move(step)), m_statusText(std::move(status))
{
    setObjectName(QStringLiteral("PrintProgress"));
    setWindowTitle(QStringLiteral("Printing progress"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("PrintStatus"));
    m_status->setMinimumWidth(220);
    layout->addWidget(m_status);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("Cancel"));
    layout->addWidget(m_cancel, 0, Qt::AlignHCenter);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_timer = new QTimer(this);
    // An interval of 0 fires as soon as the pending events are handled, so steps follow each other
    // without delay.
    m_timer->setInterval(0);
    connect(m_timer, &QTimer::timeout, this, &PrintProgressDialog::doStep);
    connect(this, &QDialog::finished, m_timer, &QTimer::stop);
}

bool PrintProgressDialog::run()
{
    m_done = false;
    m_status->setText(m_statusText());
    m_timer->start();
    exec();
    m_timer->stop();
    // Cleared as it is thrown, so a later run does not meet the same failure.
    if (m_failure)
        std::rethrow_exception(std::exchange(m_failure, nullptr));
    return m_done;
}

void PrintProgressDialog::doStep()
{
    // A timeout that arrives while the dialog is hidden, such as after Cancel, must do no work.
    if (!isVisible())
        return;
    try {
        if (!m_step()) {
            m_done = true;
            m_timer->stop();
            accept();
            return;
        }
    } catch (...) {
        // Exceptions must not cross the event loop: run() rethrows it.
        m_failure = std::current_exception();
        m_timer->stop();
        reject();
        return;
    }
    m_status->setText(m_statusText());
}

} // namespace printing
