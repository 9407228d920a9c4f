#pragma once

#include <QString>
#include <stdexcept>

namespace printing {

// A failure of printing or export, with the message the user sees.
class PrintError : public std::runtime_error
{
public:
    explicit PrintError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

} // namespace printing
