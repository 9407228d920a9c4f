#pragma once

#include <QList>
#include <QString>
#include <functional>

class QWidget;

namespace printing {

// A kind of file the preview exports its report to.
struct ExportType
{
    QString description; // shown in the dialog's list of types, e.g. "Documento PDF"
    QString suffix;      // without the dot, e.g. "pdf"
    std::function<void(const QString &path)> write;
};

// The file name as typed, with ".suffix" added unless it already ends so
// (in any case).
QString withSuffix(const QString &fileName, const QString &suffix);

struct ExportTarget
{
    QString path;  // empty when the operator gave up
    int type = -1; // index into the types offered
};

// Asks where to export, offering the types in order (the first chosen at
// first). A name typed without the suffix of the chosen type gets it, before
// the dialog asks whether to replace an existing file.
ExportTarget askExportFile(QWidget *parent, const QString &title, const QList<ExportType> &types);

} // namespace printing
