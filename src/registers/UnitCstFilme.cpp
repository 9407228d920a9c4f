/*
 * Lets the user pick one film: typing a title moves the current record of TblFilme1, the grid
 * shows that same table, and confirming copies the current code to PickedFilmCode and closes. The
 * answer travels in that global, so a caller resets it before showing the window and reads it
 * afterwards. The chosen film stays current in TblFilme1, where the caller can read its other
 * fields.
 */
#include "UnitCstFilme.h"

#include "store/UnitModulo.h"
#include "ui/DBGrid.h"
#include "ui/FieldLink.h"
#include "ui/Accessible.h"
#include "ui/Guarded.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

int PickedFilmCode = -1;
TFrmCstFilme *FrmCstFilme = nullptr;

namespace {
const QColor teal(0, 128, 128);
const QColor maroon(128, 0, 0);
} // namespace

TFrmCstFilme::TFrmCstFilme(QWidget *parent) : ui::Form(parent)
{
    setOuterSize(281, 252);
    setWindowTitle(QStringLiteral("Zendra II - Consula de Filme"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, teal);
    setPalette(pal);
    addBevel();

    Label1 = addLabel(QStringLiteral("Digite o título do filme a ser localizado"), 8, 8, 220, 13);
    Label1->setObjectName(QStringLiteral("Label1"));
    ui::setTextColour(Label1, Qt::white, true);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(8, 24, 257, 21);
    ui::setTextColour(Edit1, Qt::black, true);
    // QLineEdit does not take ownership of a validator, so Edit1 is made its parent to have it
    // deleted with the box.
    auto *upper = new ui::TypedTextValidator(Edit1);
    upper->setUpperCase(true);
    Edit1->setValidator(upper);
    ui::labelFor(Label1, Edit1);

    DBGrid1 = new ui::DBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setGeometry(8, 48, 257, 137);
    DBGrid1->setReadOnly(true);
    DBGrid1->setAccessibleName(QStringLiteral("Filmes"));
    onBind([this](TDTModulo &m) { DBGrid1->setDataSource(&m.DtsFilme1); });
    DBGrid1->setColumns({
        {QStringLiteral("Codigo"), QStringLiteral("Código"), 47, maroon, true},
        {QStringLiteral("Titulo"), QString(), 169, QColor(), false},
    });

    BitBtn2 = new QPushButton(QStringLiteral("&Confirmar"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(24, 192, 105, 25);
    // In a Qt dialog an auto-default button can be pressed by Enter from another control. With
    // this off on both buttons, Enter in the title box does not choose a film that way.
    BitBtn2->setAutoDefault(false);
    BitBtn3 = new QPushButton(QStringLiteral("&Cancelar"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn3->setGeometry(144, 192, 105, 25);
    BitBtn3->setAutoDefault(false);

    setTabOrder(Edit1, DBGrid1);
    setTabOrder(DBGrid1, BitBtn2);
    setTabOrder(BitBtn2, BitBtn3);

    connect(BitBtn2, &QPushButton::clicked, this, ui::guard(this, &TFrmCstFilme::BitBtn2Click));
    connect(BitBtn3, &QPushButton::clicked, this, ui::guard(this, &TFrmCstFilme::BitBtn3Click));
    // A double click ends in the same handler as "&Confirmar", so both ways set the code before
    // closing.
    connect(DBGrid1, &ui::DBGrid::DblClick, this, ui::guard(this, &TFrmCstFilme::BitBtn2Click));
    connect(Edit1, &QLineEdit::textChanged, this, ui::guard(this, &TFrmCstFilme::Edit1Change));
}

// The code is stored before the close, so it is there when the caller goes on.
void TFrmCstFilme::BitBtn2Click()
{
    PickedFilmCode = int(DTModulo->TblFilme1Codigo->asInteger());
    close();
}

// Leaves PickedFilmCode as the caller set it. The table is not moved back to the film that was
// current before the search.
void TFrmCstFilme::BitBtn3Click()
{
    close();
}

// Moves to the first title that begins with the typed text, ignoring case
// and accents; without a match the selection stays where it is.
void TFrmCstFilme::Edit1Change()
{
    const QString text = Edit1->text();
    // An empty text is a prefix of every title, so clearing the box returns here and keeps the
    // current film. The other two tests cover a missing data module and a closed table.
    if (text.isEmpty() || !DTModulo || !DTModulo->TblFilme1.active())
        return;
    DTModulo->TblFilme1.locate(DTModulo->TblFilme1Titulo->fieldName(), text,
                               store::MatchMode::PrefixNoCaseNoAccent);
}
