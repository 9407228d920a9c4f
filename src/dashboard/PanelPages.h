#pragma once

#include "Figures.h"
#include "printing/PreparedPages.h"

#include <QString>
#include <vector>

namespace dashboard {

// The panel as the report engine's A4 pages: each figure its own page, its
// chart as a picture with its table under it (a long table goes on to the
// next pages, its headers again). Needs a QApplication (charts are widgets'
// graphics), which may run offscreen.
// "Zendra II - Painel - 10/01/2027", the pages' heading.
QString panelHeading(const QDate &today);
printing::PreparedPages panelPages(const std::vector<Figure> &figures, const QString &heading);

// The same into a PDF file by the engine's writer; -1 with error set
// (Portuguese) when it cannot be written, else the number of pages.
int writePanelPdf(const QString &path, const std::vector<Figure> &figures, const QString &heading,
                  QString *error);

} // namespace dashboard
