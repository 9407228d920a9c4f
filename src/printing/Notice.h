#pragma once

#include <QString>
#include <exception>
#include <functional>

namespace printing {

// How the report engine tells the user something went wrong (no printer,
// a file that cannot be read). The program routes it to its own message
// boxes once at start-up; tests answer it.
using NoticeHandler = std::function<void(const QString &text, const QString &title)>;

void setNoticeHandler(NoticeHandler handler); // empty: a warning on the log
void notice(const QString &text, const QString &title);

// How a failure of the data while printing (a record that cannot be read)
// reaches the program's standard error box, like every other failure.
using FailureHandler = std::function<void(const std::exception &failure)>;

void setFailureHandler(FailureHandler handler); // empty: a warning on the log
void failure(const std::exception &e);

} // namespace printing
