#pragma once

#include <QString>

class QFileDevice;

namespace printing {

// Why writing a file failed, in the words of the user's message: a full
// disk said plainly, anything else as the system says it. Call it right
// after the failed write, flush or commit.
QString writeFailureReason(const QFileDevice &file);

} // namespace printing
