#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace store {

// Looks for damage in the table files on a thread of its own, so that it
// never slows the counter. What it finds is told once, on the thread that
// made it; going away stops it.
class QuickCheck : public QObject
{
public:
    // advice runs on the check's thread: what to add to a report (which copy
    // to put back); empty adds nothing.
    QuickCheck(QStringList files, std::function<void(const QString &)> onDamage,
               std::function<QString()> advice = {});
    ~QuickCheck() override;
    QuickCheck(const QuickCheck &) = delete;
    QuickCheck &operator=(const QuickCheck &) = delete;

    bool running() const { return m_running; }

private:
    std::function<void(const QString &)> m_onDamage;
    std::shared_ptr<std::atomic<bool>> m_cancel = std::make_shared<std::atomic<bool>>(false);
    std::atomic<bool> m_running{true};
    std::thread m_thread;
};

} // namespace store
