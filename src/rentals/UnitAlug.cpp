/*
 * Shows the stored rentals in a read-only grid and lets the user start, reopen or delete one. The
 * grid and the editor FrmAluguel share the current record of TblAlug1, so no key is handed over:
 * the row selected here is the one the editor works on. Both DTModulo and FrmAluguel must be set
 * before the buttons are used.
 */
#include "UnitAlug.h"

#include "UnitAluguel.h"
#include "WindowParts.h"
#include "core/Settings.h"
#include "store/Clock.h"
#include "store/UnitModulo.h"
#include "ui/DBGrid.h"
#include "ui/Guarded.h"
#include "ui/MessageBoxes.h"

TFrmAlug *FrmAlug = nullptr;

using namespace rentals;

TFrmAlug::TFrmAlug(QWidget *parent) : ui::Form(parent)
{
    setOuterSize(530, 439);
    // The title is put together once, so a later change of the settings does not reach a window
    // already built.
    setWindowTitle(QStringLiteral("Zendra II - Consulta a Aluguel - Por ") +
                   core::settings().authorSignature + QLatin1Char(' ') +
                   core::settings().authorWebAddress);
    addBevel();

    Panel1 = ui::addTitlePanel(this, QStringLiteral("Consulta a Aluguel"), {8, 8, 505, 41}, 24);

    DBGrid1 = new ui::DBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setGeometry(8, 56, 505, 313);
    DBGrid1->setReadOnly(true);
    DBGrid1->setAccessibleName(QStringLiteral("Aluguéis"));
    onBind([this](TDTModulo &m) { DBGrid1->setDataSource(&m.DtsAlug1); });
    DBGrid1->setColumns({
        {QStringLiteral("Controle"), QStringLiteral("Controle"), 51},
        {QStringLiteral("Socio"), QStringLiteral("Sócio"), 188},
        {QStringLiteral("Data"), QStringLiteral("Data do Aluguel"), 86},
        {QStringLiteral("DataPrev"), QStringLiteral("Data Prevista p/ Devolução"), 141},
    });

    BitBtn1 = makePictureButton(this, "BitBtn1", QStringLiteral("&Novo"), {8, 376, 89, 25},
                                ui::Picture::New);
    BitBtn2 = makePictureButton(this, "BitBtn2", QStringLiteral("&Alterar"), {112, 376, 89, 25},
                                ui::Picture::Change);
    BitBtn3 = makePictureButton(this, "BitBtn3", QStringLiteral("&Excluir"), {216, 376, 89, 25},
                                ui::Picture::Delete);
    BitBtn4 = makeButton(this, "BitBtn4", QStringLiteral("&Fechar"), {416, 376, 75, 25});

    setTabOrder(DBGrid1, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    setTabOrder(BitBtn2, BitBtn3);
    setTabOrder(BitBtn3, BitBtn4);

    connect(BitBtn1, &QPushButton::clicked, this, ui::guard(this, &TFrmAlug::BitBtn1Click));
    connect(BitBtn2, &QPushButton::clicked, this, ui::guard(this, &TFrmAlug::BitBtn2Click));
    connect(BitBtn3, &QPushButton::clicked, this, ui::guard(this, &TFrmAlug::BitBtn3Click));
    connect(BitBtn4, &QPushButton::clicked, this, ui::guard(this, &TFrmAlug::BitBtn4Click));
    // Double-clicking a row does the same as "&Alterar".
    connect(DBGrid1, &ui::DBGrid::DblClick, this, ui::guard(this, &TFrmAlug::BitBtn2Click));
}

// A new rental is stored at once, dated today and due tomorrow.
void TFrmAlug::BitBtn1Click()
{
    store::Table &rentals = DTModulo->TblAlug1;
    rentals.insert();
    // The date is read once, so both fields count from the same day even if midnight passes in
    // between. addDays carries over the month: a rental of 31 January is due on 1 February.
    const QDate today = store::today();
    DTModulo->TblAlug1Data->setAsDate(today);
    DTModulo->TblAlug1DataPrev->setAsDate(today.addDays(1));
    // Posted before the editor opens, so the editor finds a stored rental. Leaving it with
    // "&Cancelar" does not remove the row, which can be deleted with "&Excluir".
    rentals.post();
    FrmAluguel->showModal();
}

// Nothing is loaded or passed on, because the editor's controls already follow the current record.
void TFrmAlug::BitBtn2Click()
{
    FrmAluguel->showModal();
}

void TFrmAlug::BitBtn3Click()
{
    // A refusal returns before the table is touched; otherwise the record current in the grid is
    // deleted.
    if (!ui::confirmationBox(
            QStringLiteral("Tem certeza que deseja realmente excluir este Cadastro de Aluguel?"),
            QStringLiteral("Zendra II - Exclusão de Aluguel")))
        return;
    DTModulo->TblAlug1.deleteRecord();
}

void TFrmAlug::BitBtn4Click()
{
    close();
}
