/*
 * Asks for a file to write and sees that its name carries the suffix of the chosen type. The
 * dialog adds the suffix in accept(), and askExportFile applies it once more to the result, which
 * leaves a name that already has it unchanged.
 */
#include "ExportFile.h"

#include <QFileDialog>
#include <QFileInfo>

namespace printing {

QString withSuffix(const QString &fileName, const QString &suffix)
{
    // Only the part after the last dot counts: for "pdf", "a.PDF" stays and "a.v2" becomes
    // "a.v2.pdf".
    if (fileName.isEmpty() || suffix.isEmpty() ||
        QFileInfo(fileName).suffix().compare(suffix, Qt::CaseInsensitive) == 0)
        return fileName;
    return fileName + QLatin1Char('.') + suffix;
}

namespace {

// Qt's own dialog rather than the desktop's, so that it speaks the
// program's language; the chosen type's suffix goes on before the
// dialog's own check for an existing file.
class ExportDialog : public QFileDialog
{
public:
    ExportDialog(QWidget *parent, const QString &title, const QList<ExportType> &types)
        : QFileDialog(parent, title), m_types(types)
    {
        setOption(QFileDialog::DontUseNativeDialog);
        setAcceptMode(QFileDialog::AcceptSave);
        setFileMode(QFileDialog::AnyFile);
        for (const ExportType &t : types)
            m_filters << QStringLiteral("%1 (*.%2)").arg(t.description, t.suffix);
        setNameFilters(m_filters);
    }

    // The filters stand in the order of the types, so one index serves both. An unknown filter
    // gives -1, raised to 0.
    int chosenType() const { return std::max(0, int(m_filters.indexOf(selectedNameFilter()))); }
    QString chosenSuffix() const
    {
        return m_types.isEmpty() ? QString() : m_types.at(chosenType()).suffix;
    }

    void accept() override
    {
        const QStringList files = selectedFiles();
        // A folder gets no suffix, so the base class still receives it as the folder it is.
        if (!files.isEmpty() && !QFileInfo(files.first()).isDir()) {
            const QString named = withSuffix(files.first(), chosenSuffix());
            if (named != files.first())
                selectFile(named);
        }
        QFileDialog::accept();
    }

private:
    QList<ExportType> m_types;
    QStringList m_filters;
};

} // namespace

ExportTarget askExportFile(QWidget *parent, const QString &title, const QList<ExportType> &types)
{
    // The result then has an empty path and type -1, as when the operator cancels.
    if (types.isEmpty())
        return {};
    ExportDialog dialog(parent, title, types);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return {withSuffix(dialog.selectedFiles().first(), dialog.chosenSuffix()), dialog.chosenType()};
}

} // namespace printing
