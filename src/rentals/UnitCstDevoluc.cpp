/*
 * Builds the window that lists rentals with their return dates in a read-only grid and leads on to
 * the return window. The first button and a double click on the grid both open FrmDevoluc modally
 * and hand it no key, because that form reads the rental current in the data module itself.
 * FrmDevoluc must therefore point to a form before either is used.
 */
#include "UnitCstDevoluc.h"

#include "UnitDevoluc.h"
#include "WindowParts.h"
#include "store/UnitModulo.h"
#include "ui/DBGrid.h"
#include "ui/Guarded.h"

// Starts null and is not set by the constructor, so whoever creates the window has to assign it.
TFrmCstDevoluc *FrmCstDevoluc = nullptr;

using namespace rentals;

TFrmCstDevoluc::TFrmCstDevoluc(QWidget *parent) : ui::Form(parent)
{
    setBorderIcons(BorderIcons::CloseMinMax);
    setOuterSize(517, 404);
    setWindowTitle(QStringLiteral("Zendra II - Consulta de Devolução"));
    addBevel();

    Panel1 = ui::addTitlePanel(this, QStringLiteral("Consulta de Devolução"), {8, 8, 489, 41}, 24);

    DBGrid1 = new ui::DBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setGeometry(8, 56, 491, 281);
    DBGrid1->setReadOnly(true);
    DBGrid1->setAccessibleName(QStringLiteral("Aluguéis"));
    DBGrid1->setColumns(rentalReturnColumns());
    // The source comes from the module handed to the callback, so the constructor never reads the
    // module global itself.
    onBind([this](TDTModulo &m) { DBGrid1->setDataSource(&m.DtsAlug1); });

    BitBtn1 = makePictureButton(this, "BitBtn1", QStringLiteral("&Devolver"), {8, 344, 105, 25},
                                ui::Picture::Return);
    BitBtn2 = makePictureButton(this, "BitBtn2", QStringLiteral("&Cancelar"), {120, 344, 105, 25},
                                ui::Picture::Delete);
    Label1 = addLabel(QStringLiteral("Os que tiverem com a Data de Devolução em Branco são "
                                     "alugueis ainda não devolvidos."),
                      280, 344, 219, 26);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ui::setTextColour(Label1, Qt::red, false);
    // The substitute font runs a little wider than the original; keep the
    // note on its two lines.
    QFont narrow = Label1->font();
    narrow.setLetterSpacing(QFont::PercentageSpacing, 94);
    Label1->setFont(narrow);

    setTabOrder(DBGrid1, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);

    connect(BitBtn1, &QPushButton::clicked, this, ui::guard(this, &TFrmCstDevoluc::BitBtn1Click));
    connect(BitBtn2, &QPushButton::clicked, this, ui::guard(this, &TFrmCstDevoluc::BitBtn2Click));
    connect(DBGrid1, &ui::DBGrid::DblClick, this,
            ui::guard(this, &TFrmCstDevoluc::DBGrid1DblClick));
}

void TFrmCstDevoluc::BitBtn1Click()
{
    FrmDevoluc->showModal();
}

void TFrmCstDevoluc::BitBtn2Click()
{
    close();
}

// Does the same as the first button, so a change to how returns are opened belongs in both
// handlers.
void TFrmCstDevoluc::DBGrid1DblClick()
{
    FrmDevoluc->showModal();
}

void TFrmCstDevoluc::FormShow()
{
}

void TFrmCstDevoluc::showEvent(QShowEvent *event)
{
    // The base class handles the event first, then FormShow runs inside guarded, much as the click
    // handlers run inside guard.
    ui::Form::showEvent(event);
    ui::guarded([this] { FormShow(); });
}
