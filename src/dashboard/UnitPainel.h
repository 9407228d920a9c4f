#pragma once

#include "Figures.h"

#include "preview/PreviewWindow.h"
#include "store/DataLink.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

class QComboBox;
class QPrinter;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableView;

namespace store {
class DataSource;
}


namespace dashboard {

// "Zendra II - Painel": the shop at a glance, a tab per figure with its
// chart and the numbers under it.
class TFrmPainel : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmPainel(QWidget *parent = nullptr);

    // Where the figures come from (the data module's store) and which day is today.
    std::function<Location()> location;
    std::function<QDate()> today;
    // Asks where to save a CSV file; empty when cancelled (a dialog unless a test answers).
    std::function<QString(const QString &suggested)> askCsvPath;

    // Reads every figure again on a thread of its own, with a connection of
    // its own; each tab fills in as its figure arrives, the open tab first.
    void refreshFigures();
    // A reading is under way (the figures not read yet show their last
    // numbers, or none).
    bool reading() const { return m_pending > 0; }
    // Reads them again a moment after these data sets change (this
    // program's writes, or another counter's commits as the lists see them).
    void watch(const std::vector<store::DataSource *> &sources);
    ~TFrmPainel() override;
    // The printed panel in the report preview (print, PDF, saved pages).
    printing::PreviewWindow *preview() const { return m_preview; }
    // Writes the current tab's figure; false with a message box when it cannot.
    bool exportCurrent(const QString &path);
    const std::vector<Figure> &figures() const { return m_figures; }
    Period period() const;

    QComboBox *CbxPeriodo = nullptr;
    QPushButton *BtnAtualizar = nullptr;
    QPushButton *BtnExportar = nullptr;
    QPushButton *BtnImprimir = nullptr;
    QTabWidget *Abas = nullptr;
    QLabel *LblSituacao = nullptr; // "Calculando…", or why the numbers could not be read

signals:
    void figuresRead(); // every figure of a reading has arrived (or it failed)

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void BtnExportarClick();
    void BtnImprimirClick();
    void makeTabs();
    void showFigure(int index);
    void figureRead(int generation, int index, const Figure &figure);
    void readingFailed(int generation, const QString &message);
    void stopReading();
    QTableView *makeTable(const Figure &f);
    std::vector<Figure> m_figures;
    class Reading;
    std::shared_ptr<Reading> m_reading;
    int m_generation = 0;
    int m_pending = 0;
    class Watcher;
    std::unique_ptr<Watcher> m_watcher;
    QTimer m_again;
    std::unique_ptr<QPrinter> m_printer;
    QPointer<printing::PreviewWindow> m_preview;
};

} // namespace dashboard
