/*
 * Registers Liberation Sans and Liberation Serif with Qt as substitutes, before a builder's pages
 * are laid out or drawn.
 */
#include "ReportFonts.h"

#include <QFont>
#include <mutex>

namespace printing {

void installReportFonts()
{
    static std::once_flag once;
    std::call_once(once, [] {
        QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("Times New Roman"),
                                  QStringLiteral("Liberation Serif"));
    });
}

} // namespace printing
