#pragma once

#include "LedgerMoney.h"
#include "counter/CounterMoney.h"

#include <QMainWindow>
#include <memory>

class QAction;
class QFrame;
class QLabel;
class QMenu;
namespace dashboard {
class TFrmPainel;
}
class QStatusBar;
class QToolButton;
namespace labels {
class LabelWindow;
}

namespace counter {
class CopiesWindow;
class CounterWindow;
} // namespace counter

// The main window: a launcher whose menu and tool bar open the work windows,
// the reports and the desk accessories. It shows no data itself.
class TFrmMenu : public QMainWindow
{
    Q_OBJECT
public:
    explicit TFrmMenu(QWidget *parent = nullptr);

    // Outer size as laid out; the client is 8 px narrower and 27 px lower.
    static constexpr int outerWidth = 608;
    static constexpr int outerHeight = 456;

    QFrame *ToolBar1 = nullptr;
    QToolButton *ToolButton1 = nullptr;  // "&Sócio"
    QToolButton *ToolButton2 = nullptr;  // "&Filme"
    QToolButton *ToolButton4 = nullptr;  // "&Alugar"
    QToolButton *ToolButton5 = nullptr;  // "&Devolver"
    QToolButton *ToolButton7 = nullptr;  // "&Calculadora"
    QToolButton *ToolButton8 = nullptr;  // "C&alendário"
    QToolButton *ToolButton10 = nullptr; // "Ajuda"
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QLabel *StatusPanel = nullptr;

    QMenu *Cadastro1 = nullptr;
    QAction *Scio1 = nullptr;
    QAction *Filme1 = nullptr;
    QAction *Sair1 = nullptr;
    QMenu *Movimentao1 = nullptr;
    QAction *Aluguel1 = nullptr;
    QAction *Devoluo1 = nullptr;
    QAction *Consultas1 = nullptr;
    QMenu *Relatrios1 = nullptr;
    QAction *Scio2 = nullptr;
    QAction *Filme2 = nullptr;
    QMenu *Caixa1 = nullptr;
    QAction *Balcao1 = nullptr;         // F2
    QAction *CopiasPorFilme1 = nullptr;
    QAction *Painel1 = nullptr;
    QAction *Receber1 = nullptr;
    QAction *Precos1 = nullptr;
    QAction *Debitos1 = nullptr;
    QAction *PagamentosDia1 = nullptr;
    QAction *Etiquetas1 = nullptr;
    QAction *Cartoes1 = nullptr;
    QAction *Fechamento1 = nullptr;
    QMenu *Ajuda1 = nullptr;
    QAction *Ajuda2 = nullptr;
    QAction *SobreoZendraII1 = nullptr;

    void FormCreate();
    void Scio1Click();
    void Filme1Click();
    void Sair1Click();
    void Aluguel1Click();
    void Devoluo1Click();
    void Consultas1Click();
    void Scio2Click();
    void Filme2Click();
    void Etiquetas1Click();
    void Cartoes1Click();
    void ToolButton7Click();
    void ToolButton8Click();
    void Painel1Click();
    void Receber1Click();
    void Precos1Click();
    void Debitos1Click();
    void PagamentosDia1Click();
    void Fechamento1Click();
    void Ajuda2Click();
    void SobreoZendraII1Click();
    void Balcao1Click();
    void CopiasPorFilme1Click();

    void centreOnDesktop();

signals:
    // The main window was closed ("Sair" or the close box): the program ends.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenu();
    void buildPanelItem();
    dashboard::TFrmPainel *m_panel = nullptr;
    void buildToolBar(QWidget *client);
    void buildLabels(QWidget *client);
    void buildStatusBar();
    void buildCashMenu();
    void buildLabelItems(); // after the other Caixa items

    // What the counter asks about money: a shop without prices until the
    // money windows are in.
    // The shop's ledger; it answers as a shop without prices until prices are set.
    std::shared_ptr<counter::CounterMoney> m_money = std::make_shared<LedgerMoney>();
    counter::CounterWindow *m_counter = nullptr; // made when first opened
    counter::CopiesWindow *m_copies = nullptr;
    labels::LabelWindow *m_filmLabels = nullptr;
    labels::LabelWindow *m_memberCards = nullptr;
};

extern TFrmMenu *FrmMenu;

// The help file the main window asks for.
constexpr const char *helpFileName = "HelpZendraII.hlp";
