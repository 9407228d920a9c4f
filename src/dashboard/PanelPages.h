#pragma once

#include "Figures.h"

#include <QString>
#include <vector>

QT_BEGIN_NAMESPACE
class QPagedPaintDevice;
QT_END_NAMESPACE

namespace dashboard {

// The panel on A4 pages: each figure its own page, its chart as a picture
// with its table under it (a long table goes on to the next pages). Returns
// the number of pages. Needs a QApplication (charts are widgets' graphics),
// which may run offscreen.
int paintPanel(QPagedPaintDevice &device, const std::vector<Figure> &figures,
               const QString &heading);

// The same into a PDF file; -1 with error set (Portuguese) when it cannot be written.
int writePanelPdf(const QString &path, const std::vector<Figure> &figures, const QString &heading,
                  QString *error);

} // namespace dashboard
