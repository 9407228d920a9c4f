/*
 * Turns a caught exception into a standard error box, using a DataError's own message and reading
 * other texts as UTF-8.
 */
#include "Guarded.h"

#include "MessageBoxes.h"
#include "store/DatasetError.h"

namespace ui {

void showFailure(const std::exception &e)
{
    if (auto *dataError = dynamic_cast<const store::DataError *>(&e))
        standardErrorBox(dataError->message());
    else
        standardErrorBox(QString::fromUtf8(e.what()));
}

void showUnknownFailure()
{
    standardErrorBox(QStringLiteral("Erro inesperado"));
}

} // namespace ui
