/*
 * Builds the fixed-size main window in code and turns its menu items and tool buttons into calls
 * that open other windows, report previews and desk helpers. The constructor makes the menu bar
 * first, then the client area with tool bar and labels, then the status bar; several tool buttons
 * share a handler with a menu item. Signals reach the handlers through ui::guard. Some handlers
 * show windows held in globals that must already exist, while the counter, copies, panel and label
 * windows are made on first use and kept in members. Closing passes through closeEvent, which can
 * refuse it and otherwise emits closed().
 */
#include "UnitMenu.h"

#include "ExitQuestion.h"
#include "LabelFit.h"
#include "UnitCalend.h"
#include "UnitSobre.h"
#include "core/Settings.h"
#include "counter/CopiesWindow.h"
#include "counter/CounterWindow.h"
#include "dashboard/UnitPainel.h"
#include "labels/LabelWindow.h"
#include "money/MoneyParts.h"
#include "money/ReceiptActions.h"
#include "money/UnitDebitos.h"
#include "money/UnitPagamentosDia.h"
#include "money/UnitPrecos.h"
#include "money/UnitReceber.h"
#include "preview/ReportPreview.h"
#include "queries/UnitConsultas.h"
#include "registers/UnitFilme.h"
#include "registers/UnitSocio.h"
#include "rentals/UnitAlug.h"
#include "rentals/UnitCstDevoluc.h"
#include "reports/UnitRltFilme.h"
#include "reports/UnitRltSocio.h"
#include "store/UnitModulo.h"
#include "ui/DeskServices.h"
#include "ui/Form.h"
#include "ui/Guarded.h"
#include "ui/Keyboard.h"
#include "ui/Pictures.h"
#include "ui/ToolBarFrame.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QToolButton>
#include <memory>
#include <tuple>

// Stays null until the code that creates the window assigns it; the constructor does not set it.
TFrmMenu *FrmMenu = nullptr;

namespace {

const QColor teal(0, 128, 128);
const QColor silver(192, 192, 192);

// Tool bar metrics in pixels. A button spans 2 to 64 vertically, which fits the 65 px bar and
// leaves its top 2 px free for the etched line.
constexpr int toolButtonWidth = 69;
constexpr int toolButtonHeight = 62;
constexpr int separatorWidth = 8;
constexpr int toolButtonTop = 2;

// The caller gives only name, place and colour, so two calls yield the same text in the same size
// of box and can be laid over each other as a shaded title.
QLabel *titleLabel(QWidget *parent, const char *name, int left, int top, const QColor &colour)
{
    auto *label = new QLabel(QStringLiteral("Zendra II"), parent);
    label->setObjectName(QLatin1String(name));
    label->setFont(ui::defaultFont());
    ui::setTextColour(label, colour);
    label->setGeometry(left, top, 87, 29);
    fitTitleFont(label, 24);
    return label;
}

} // namespace

// The order matters: buildToolBar and buildLabels need the client widget as parent, and the
// accelerators are settled once the menus and buttons that carry "&" letters exist.
TFrmMenu::TFrmMenu(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FrmMenu"));
    setWindowTitle(QStringLiteral("Zendra II - Controle de vídeo locadora"));
    setFont(ui::defaultFont());
    // The constants describe the window with its frame, but setFixedSize takes the size without
    // it, so the frame is subtracted. With 8 px of frame width, 608 becomes 600, the width given
    // to the tool bar.
    setFixedSize(outerWidth - ui::Form::frameWidth, outerHeight - ui::Form::frameHeight);

    buildMenu();
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    client->setAutoFillBackground(true);
    QPalette palette = client->palette();
    // Child widgets inherit this palette, which is why the tool bar later sets its own Window
    // colour.
    palette.setColor(QPalette::Window, teal);
    client->setPalette(palette);
    setCentralWidget(client);
    buildToolBar(client);
    buildLabels(client);
    buildStatusBar();
    ui::settleAccelerators(this);
    FormCreate();
}

// Menus appear on the bar in the order they are added here, so the calls for "Caixa" must stay
// between "Relatórios" and "Ajuda". buildLabelItems adds to the menu that buildCashMenu makes and
// must follow it.
void TFrmMenu::buildMenu()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    // Makes one menu entry: the visible text, a plain ASCII object name by which it can be found,
    // and a guarded connection to the handler. The returned action is stored in a member, while
    // the menu owns it.
    auto item = [this](QMenu *menu, const char *name, const QString &text,
                       void (TFrmMenu::*handler)()) {
        QAction *action = menu->addAction(text);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, ui::guard(this, handler));
        return action;
    };

    Cadastro1 = bar->addMenu(QStringLiteral("&Cadastro"));
    Cadastro1->setObjectName(QStringLiteral("Cadastro1"));
    Scio1 = item(Cadastro1, "Scio1", QStringLiteral("&Sócio"), &TFrmMenu::Scio1Click);
    Filme1 = item(Cadastro1, "Filme1", QStringLiteral("&Filme"), &TFrmMenu::Filme1Click);
    Cadastro1->addSeparator();
    Sair1 = item(Cadastro1, "Sair1", QStringLiteral("Sair"), &TFrmMenu::Sair1Click);

    Movimentao1 = bar->addMenu(QStringLiteral("Movimentação"));
    Movimentao1->setObjectName(QStringLiteral("Movimentao1"));
    Aluguel1 = item(Movimentao1, "Aluguel1", QStringLiteral("&Aluguel"), &TFrmMenu::Aluguel1Click);
    Devoluo1 =
        item(Movimentao1, "Devoluo1", QStringLiteral("&Devolução"), &TFrmMenu::Devoluo1Click);
    Movimentao1->addSeparator();
    Consultas1 =
        item(Movimentao1, "Consultas1", QStringLiteral("Consultas..."), &TFrmMenu::Consultas1Click);

    Relatrios1 = bar->addMenu(QStringLiteral("Relatórios"));
    Relatrios1->setObjectName(QStringLiteral("Relatrios1"));
    Scio2 = item(Relatrios1, "Scio2", QStringLiteral("&Sócio"), &TFrmMenu::Scio2Click);
    Filme2 = item(Relatrios1, "Filme2", QStringLiteral("&Filme"), &TFrmMenu::Filme2Click);

    buildCashMenu();
    buildLabelItems();

    Ajuda1 = bar->addMenu(QStringLiteral("Ajuda"));
    Ajuda1->setObjectName(QStringLiteral("Ajuda1"));
    Ajuda2 = item(Ajuda1, "Ajuda2", QStringLiteral("&Ajuda..."), &TFrmMenu::Ajuda2Click);
    SobreoZendraII1 = item(Ajuda1, "SobreoZendraII1", QStringLiteral("Sobre o Zendra II"),
                           &TFrmMenu::SobreoZendraII1Click);
}

// The shop's day beyond the register and rental windows: the counter, its
// copies per film, the panel and the money.
void TFrmMenu::buildCashMenu()
{
    // Caixa1 has to be set before buildPanelItem runs, or that method would add the menu itself.
    // The position of that call puts "Painel" after the copies item and before the separator.
    Caixa1 = menuBar()->addMenu(QStringLiteral("Cai&xa"));
    Caixa1->setObjectName(QStringLiteral("Caixa1"));
    Balcao1 = Caixa1->addAction(QStringLiteral("&Balcão"));
    Balcao1->setObjectName(QStringLiteral("Balcao1"));
    Balcao1->setShortcut(Qt::Key_F2);
    connect(Balcao1, &QAction::triggered, this, ui::guard(this, &TFrmMenu::Balcao1Click));
    CopiasPorFilme1 = Caixa1->addAction(QStringLiteral("&Cópias por filme..."));
    CopiasPorFilme1->setObjectName(QStringLiteral("CopiasPorFilme1"));
    connect(CopiasPorFilme1, &QAction::triggered, this,
            ui::guard(this, &TFrmMenu::CopiasPorFilme1Click));
    buildPanelItem();
    // The money: its windows appear only once prices are set.
    Caixa1->addSeparator();
    const auto item = [this](const char *name, const QString &text, void (TFrmMenu::*handler)()) {
        QAction *action = Caixa1->addAction(text);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, ui::guard(this, handler));
        return action;
    };
    Receber1 = item("Receber1", QStringLiteral("&Receber..."), &TFrmMenu::Receber1Click);
    Precos1 = item("Precos1", QStringLiteral("Pr&eços..."), &TFrmMenu::Precos1Click);
    Debitos1 = item("Debitos1", QStringLiteral("&Débitos em aberto"), &TFrmMenu::Debitos1Click);
    PagamentosDia1 = item("PagamentosDia1", QStringLiteral("P&agamentos do dia"),
                          &TFrmMenu::PagamentosDia1Click);
    Fechamento1 =
        item("Fechamento1", QStringLiteral("&Fechamento do caixa..."), &TFrmMenu::Fechamento1Click);
}

void TFrmMenu::Balcao1Click()
{
    // Later openings reuse the same window, so the counter works with one ledger, m_money, for as
    // long as the main window lives.
    if (!m_counter)
        m_counter = new counter::CounterWindow(m_money, this);
    m_counter->showModal();
}

void TFrmMenu::CopiasPorFilme1Click()
{
    if (!m_copies)
        m_copies = new counter::CopiesWindow(this);
    // Takes the code of the film table's current record. The tests run left to right, so the table
    // is touched only when the data module exists, and its field is read only when the table is
    // open and has rows; otherwise the code is 0.
    const qint64 film = DTModulo && DTModulo->TblFilme1.active() && !DTModulo->TblFilme1.isEmpty()
                            ? DTModulo->TblFilme1Codigo->asInteger()
                            : 0;
    // A false result from editFilm leaves the window unshown.
    if (m_copies->editFilm(film))
        m_copies->showModal();
}

// What the reader scans: labels on the films, cards for the members.
void TFrmMenu::buildLabelItems()
{
    Caixa1->addSeparator();
    // Each tuple holds the address of a member pointer, so the loop can fill Etiquetas1 and
    // Cartoes1 themselves through *action. Both tuples must have the same types to share one list.
    // The texts go through fromUtf8 because "Car&tões..." is not plain ASCII.
    for (auto [action, text, name, handler] :
         {std::tuple{&Etiquetas1, "Eti&quetas...", "Etiquetas1", &TFrmMenu::Etiquetas1Click},
          std::tuple{&Cartoes1, "Car&tões...", "Cartoes1", &TFrmMenu::Cartoes1Click}}) {
        *action = Caixa1->addAction(QString::fromUtf8(text));
        (*action)->setObjectName(QLatin1String(name));
        connect(*action, &QAction::triggered, this, ui::guard(this, handler));
    }
}

// "Caixa" > "Painel" (F3); the menu is made here when no other item made it first.
void TFrmMenu::buildPanelItem()
{
    if (!Caixa1) {
        Caixa1 = menuBar()->addMenu(QStringLiteral("Cai&xa"));
        Caixa1->setObjectName(QStringLiteral("Caixa1"));
    }
    Painel1 = Caixa1->addAction(QStringLiteral("&Painel"));
    Painel1->setObjectName(QStringLiteral("Painel1"));
    Painel1->setShortcut(Qt::Key_F3);
    connect(Painel1, &QAction::triggered, this, ui::guard(this, &TFrmMenu::Painel1Click));
}

// Unlike the windows opened with showModal, the panel is shown with show(), so the main window
// stays usable beside it. DTModulo must exist by the first opening, since its data sources are
// handed over here.
void TFrmMenu::Painel1Click()
{
    if (!m_panel) {
        m_panel = new dashboard::TFrmPainel(this);
        // Captures nothing and reads DTModulo at each call, so the panel gets the directory and
        // server as they are then, not as they were when it was made.
        m_panel->location = [] {
            return dashboard::Location{DTModulo->directory(), DTModulo->server()};
        };
        // Done only when the panel is made; repeating it at each opening would register the same
        // sources again.
        m_panel->watch({&DTModulo->DtsSocio1, &DTModulo->DtsFilme1, &DTModulo->DtsAlug1,
                        &DTModulo->DtsAlugFilm1});
        // Payments and prices are no data set's: the money windows' own check.
        money::followChanges(m_panel, [panel = m_panel] { panel->refreshFigures(); });
    }
    // If the panel is already open behind another window, show() alone changes nothing; raising
    // and activating bring it to the front.
    m_panel->show();
    m_panel->raise();
    m_panel->activateWindow();
}

void TFrmMenu::buildToolBar(QWidget *client)
{
    ToolBar1 = new ui::ToolBarFrame(client);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setGeometry(0, 0, 600, 65);
    ToolBar1->setAutoFillBackground(true);
    QPalette face = ToolBar1->palette();
    // The fill uses the Window colour, which is inherited as teal from the client area, so the
    // button colour is put in its place.
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    ToolBar1->setPalette(face);
    // An etched line along the top edge, as a flat tool bar has.
    auto *edge = new QFrame(ToolBar1);
    edge->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    edge->setGeometry(0, 0, 600, 2);

    // Running x position, shared by reference with both lambdas below, so the order of the calls
    // is the layout. Two buttons take 0 to 138, the separator 138 to 146, and "&Alugar" starts at
    // 146; the last button starts at 438 and ends at 507, inside the 600 px bar.
    int left = 0;
    auto button = [this, &left](const char *name, const QString &text, int image,
                                void (TFrmMenu::*handler)()) {
        auto *b = new QToolButton(ToolBar1);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setIcon(ui::toolBarImage(image));
        b->setIconSize(QSize(42, 42));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setAutoRaise(true);
        // A click leaves the keyboard focus where it was, and Tab skips the buttons.
        b->setFocusPolicy(Qt::NoFocus);
        b->setGeometry(left, toolButtonTop, toolButtonWidth, toolButtonHeight);
        left += toolButtonWidth;
        connect(b, &QToolButton::clicked, this, ui::guard(this, handler));
        return b;
    };
    auto separator = [this, &left](const char *name) {
        auto *line = new QFrame(ToolBar1);
        line->setObjectName(QLatin1String(name));
        line->setFrameStyle(QFrame::VLine | QFrame::Sunken);
        // Centres a 2 px line in the 8 px gap: for a gap starting at 138 it lies at 138 + 4 - 1 =
        // 141. It is 58 px high, 2 px shorter than a button at each end.
        line->setGeometry(left + separatorWidth / 2 - 1, toolButtonTop + 2, 2,
                          toolButtonHeight - 4);
        left += separatorWidth;
    };

    ToolButton1 = button("ToolButton1", QStringLiteral("&Sócio"), 0, &TFrmMenu::Scio1Click);
    ToolButton2 = button("ToolButton2", QStringLiteral("&Filme"), 1, &TFrmMenu::Filme1Click);
    separator("ToolButton3");
    ToolButton4 = button("ToolButton4", QStringLiteral("&Alugar"), 2, &TFrmMenu::Aluguel1Click);
    ToolButton5 = button("ToolButton5", QStringLiteral("&Devolver"), 3, &TFrmMenu::Devoluo1Click);
    separator("ToolButton6");
    ToolButton7 =
        button("ToolButton7", QStringLiteral("&Calculadora"), 4, &TFrmMenu::ToolButton7Click);
    ToolButton8 =
        button("ToolButton8", QStringLiteral("C&alendário"), 5, &TFrmMenu::ToolButton8Click);
    separator("ToolButton9");
    // This button opens the about window, whereas the menu entry "&Ajuda..." opens the help file.
    ToolButton10 =
        button("ToolButton10", QStringLiteral("Ajuda"), 6, &TFrmMenu::SobreoZendraII1Click);
}

void TFrmMenu::buildLabels(QWidget *client)
{
    const core::Settings &s = core::settings();
    // Label2 is made after Label1 and so lies above it, one pixel right and one up. Its
    // translucent background lets the silver text show through as a shadow; swapping the two lines
    // would put silver on top.
    Label1 = titleLabel(client, "Label1", 280, 200, silver);
    Label2 = titleLabel(client, "Label2", 281, 199, Qt::black);
    Label2->setAttribute(Qt::WA_TranslucentBackground);

    Label3 = new QLabel(QStringLiteral("Por: ") + s.authorName + QLatin1Char(' ') + s.authorEmail +
                            QLatin1Char(' ') + s.authorWebAddress,
                        client);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(263, 232, 125, 39);
    Label3->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label3->setWordWrap(true);
    ui::setTextColour(Label3, Qt::white);
    // Called last, when text, width and word wrap are already set.
    growToText(Label3);

    Label4 = new QLabel(QStringLiteral("Exemplo didático, montado passo a passo, que acompanha a "
                                       "apostila do curso de programação de sistemas. "
                                       "Consulte na Ajuda maiores informações."),
                        client);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setGeometry(8, 80, 176, 78);
    Label4->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label4->setWordWrap(true);
    ui::setTextColour(Label4, Qt::black);
    growToText(Label4);
}

void TFrmMenu::buildStatusBar()
{
    const core::Settings &s = core::settings();
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    // The window has a fixed size, so there is nothing for a grip to do.
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setFixedHeight(19);
    StatusPanel = new QLabel(QStringLiteral("Zendra II - Controle de vídeo locadora - ") +
                                 s.authorWebAddress + QStringLiteral("   -  ") + s.authorEmail,
                             StatusBar1);
    StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
    // The stretch of 1 lets the panel take the full width of the bar.
    StatusBar1->addWidget(StatusPanel, 1);
    setStatusBar(StatusBar1);
}

// Centres the whole frame in the screen area left free by task bars. For a free area of 1920 by
// 1040 at 0,0 the window goes to (1920 - 608) / 2 = 656 and (1040 - 456) / 2 = 292. Adding
// area.x() and area.y() keeps this right when a bar occupies the left or top edge. Without a
// screen the window stays where it is.
void TFrmMenu::centreOnDesktop()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    move(area.x() + (area.width() - outerWidth) / 2, area.y() + (area.height() - outerHeight) / 2);
}

void TFrmMenu::closeEvent(QCloseEvent *event)
{
    // A change still pending would be lost with the program: ask first.
    if (!settleBeforeExit(DTModulo)) {
        // Ignoring the event keeps the window open, and the early return means closed() is not
        // emitted.
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
    // Emitted only for a close that really goes through, because the listener ends the program on
    // it.
    if (event->isAccepted())
        emit closed();
}

// The constructor calls this last, so code placed here finds the menus, buttons and labels already
// built.
void TFrmMenu::FormCreate()
{
}

void TFrmMenu::Scio1Click()
{
    FrmSocio->showModal();
}

void TFrmMenu::Filme1Click()
{
    FrmFilme->showModal();
}

void TFrmMenu::Sair1Click()
{
    // Goes through closeEvent like the close box, so pending changes are asked about here too.
    close();
}

void TFrmMenu::Aluguel1Click()
{
    FrmAlug->showModal();
}

void TFrmMenu::Devoluo1Click()
{
    FrmCstDevoluc->showModal();
}

void TFrmMenu::Consultas1Click()
{
    FrmQryConsult->showModal();
}

void TFrmMenu::Scio2Click()
{
    printing::ReportPreview::of(*RltSocio).Preview();
}

void TFrmMenu::Filme2Click()
{
    printing::ReportPreview::of(*RltFilme).Preview();
}

void TFrmMenu::Etiquetas1Click()
{
    // Films and members use the same window class but separate instances, each made on first use
    // with its own kind and then kept.
    if (!m_filmLabels)
        m_filmLabels = new labels::LabelWindow(labels::LabelKind::Films, this);
    m_filmLabels->showModal();
}

void TFrmMenu::Cartoes1Click()
{
    if (!m_memberCards)
        m_memberCards = new labels::LabelWindow(labels::LabelKind::Members, this);
    m_memberCards->showModal();
}

void TFrmMenu::ToolButton7Click()
{
    ui::desk::startCalculator();
}

void TFrmMenu::ToolButton8Click()
{
    FrmCalend->showModal();
}

void TFrmMenu::Receber1Click()
{
    FrmReceber->askAndShow();
}

void TFrmMenu::Precos1Click()
{
    FrmPrecos->showModal();
}

void TFrmMenu::Debitos1Click()
{
    FrmDebitos->showModal();
}

void TFrmMenu::PagamentosDia1Click()
{
    FrmPagamentosDia->showModal();
}

void TFrmMenu::Fechamento1Click()
{
    money::askAndPreviewClosing(this);
}

void TFrmMenu::Ajuda2Click()
{
    ui::desk::showHelpContents(QLatin1String(helpFileName), this);
}

void TFrmMenu::SobreoZendraII1Click()
{
    // A fresh about window each time, destroyed when it closes.
    std::unique_ptr<TFrmSobre> about(new TFrmSobre);
    // The global points at the window only while this method runs.
    FrmSobre = about.get();
    struct Forget
    {
        // Declared after the unique_ptr, so it is destroyed first: FrmSobre is null before the
        // window is deleted, also when an exception leaves showModal.
        ~Forget() { FrmSobre = nullptr; }
    } forget;
    FrmSobre->useSizeableBorder();
    FrmSobre->BitBtn1->setVisible(true);
    FrmSobre->setOuterHeight(185);
    FrmSobre->setOuterWidth(284);
    FrmSobre->showModal();
    FrmSobre->hide();
}
