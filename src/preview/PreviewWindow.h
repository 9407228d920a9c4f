#pragma once

#include "ExportFile.h"
#include "printing/PageStore.h"
#include "printing/PreparedPages.h"
#include "printing/ReportBuilder.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <exception>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QPrinter;
class QScrollArea;
class QTimer;

namespace printing {

class PageView;

// The report engine's preview window. Pages appear as they are built (one
// record per turn of the event loop); printer set-up and print become
// available once every page exists.
class PreviewWindow : public QMainWindow
{
    Q_OBJECT
public:
    enum class ZoomMode
    {
        Fit,
        Actual,
        Width
    };
    // Makes a builder whose pages go to the given sink (the preview's build and print's rebuild).
    using BuilderFactory = ReportBuilder::Factory;

    explicit PreviewWindow(QWidget *parent = nullptr);
    ~PreviewWindow() override;

    void setBuilderFactory(BuilderFactory factory) { m_factory = std::move(factory); }
    // The report's printer: set-up choices stay with it.
    void setPrinter(QPrinter *printer) { m_printer = printer; }

    // Starts the walk (throws what the data set throws); the rest runs on the event loop.
    void startBuild();
    void stopBuild();
    bool isBuilding() const;
    bool isComplete() const { return m_complete; }
    // A failure met while building on the event loop (the build stops).
    std::exception_ptr failure() const { return m_failure; }

    // The pages built or loaded so far, unpacked.
    PreparedPages document() const { return m_doc.document(); }
    int pageCount() const { return m_doc.size(); }
    int currentPage() const { return m_current; } // from 1; 0 while no page exists
    void goToPage(int page);
    void firstPage() { goToPage(1); }
    void priorPage() { goToPage(m_current - 1); }
    void nextPage() { goToPage(m_current + 1); }
    void lastPage() { goToPage(pageCount()); }

    ZoomMode zoomMode() const { return m_zoomMode; }
    void setZoomMode(ZoomMode mode);
    double zoom() const { return m_zoom; } // 1.0 is actual size

    QString pageStatusText() const;
    QString progressText() const;

    // Throw PrintError with the user's message.
    void savePages(const QString &path) const;
    void loadPages(const QString &path);
    // Pages made beforehand (labels, cards): shown, printed and saved as they
    // are, never built again.
    void showPages(PageStore pages);
    void exportPdf(const QString &path) const;
    // The kinds of file "Exportar…" offers, PDF first; more can be added.
    void addExportType(ExportType type) { m_exportTypes.push_back(std::move(type)); }
    const QList<ExportType> &exportTypes() const { return m_exportTypes; }

    // Printer set-up and print; with no printer installed they say so.
    void printerSetup();
    void print();

    QAction *action(const char *name) const;

signals:
    void pageAdded(int pageCount);
    void buildFinished();
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QAction *addCommand(const char *name, const QString &text, const QString &tip,
                        QList<QKeySequence> keys, void (PreviewWindow::*slot)());
    void buildStep();
    void addPage(PreparedPage &&page);
    void setComplete(bool complete);
    void updateZoom();
    void updateStatus();
    void showStatus();
    void updateActions();
    bool printerReady(const QString &title);
    void zoomFit() { setZoomMode(ZoomMode::Fit); }
    void zoomActual() { setZoomMode(ZoomMode::Actual); }
    void zoomWidth() { setZoomMode(ZoomMode::Width); }
    void printCommand();
    void savePagesCommand();
    void loadPagesCommand();
    void exportCommand();
    void showDocumentTitle();

    BuilderFactory m_factory;
    std::unique_ptr<ReportBuilder> m_builder;
    QPrinter *m_printer = nullptr;
    PageStore m_doc;
    bool m_complete = false;
    bool m_loaded = false; // pages come from a file, not from the data set
    std::exception_ptr m_failure;
    QList<ExportType> m_exportTypes;
    int m_current = 0;
    int m_percent = -1;
    ZoomMode m_zoomMode = ZoomMode::Width;
    double m_zoom = 1.0;

    QTimer *m_timer;
    QTimer *m_statusTimer;
    QElapsedTimer m_statusShown;
    static constexpr int statusIntervalMs = 100;
    QScrollArea *m_scroll;
    PageView *m_view;
    QLabel *m_progressLabel;
    QLabel *m_pageLabel;
};

} // namespace printing
