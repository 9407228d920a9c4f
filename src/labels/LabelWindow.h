#pragma once

#include "preview/PreviewWindow.h"
#include "reports/LabelPages.h"
#include "reports/SheetType.h"
#include "ui/Form.h"

#include <QPointer>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace store {
class DataSet;
}

namespace labels {

// Which labels a window prints: the film labels or the member cards.
enum class LabelKind
{
    Films,
    Members
};

// "Caixa" > "Etiquetas..." and "Cartões...": the current record, the codes
// typed or every one, on the sheet chosen (films) from the label chosen,
// built into the report engine's preview, where they print, save and export.
class LabelWindow : public ui::Form
{
    Q_OBJECT
public:
    explicit LabelWindow(LabelKind kind, QWidget *parent = nullptr);
    ~LabelWindow() override;

    QRadioButton *RadioAtual = nullptr;
    QRadioButton *RadioCodigos = nullptr;
    QRadioButton *RadioTodos = nullptr;
    QLineEdit *EditCodigos = nullptr;
    QComboBox *ComboFolha = nullptr;   // films only
    QSpinBox *SpinInicio = nullptr;    // films only
    QLabel *LabelFolha = nullptr;      // the chosen sheet's measures
    QPushButton *BtnVisualizar = nullptr;
    QPushButton *BtnFechar = nullptr;

    void BtnVisualizarClick();
    // The preview last opened, while it is open.
    printing::PreviewWindow *preview() const { return m_preview; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    store::DataSet &dataSet() const;
    void sheetChanged();
    void describeCurrent();
    printing::PreparedPages buildPages();

    LabelKind m_kind;
    SheetTypes m_sheets;
    std::unique_ptr<QPrinter> m_printer; // printer choices stay for the run
    QPointer<printing::PreviewWindow> m_preview;
};

} // namespace labels
