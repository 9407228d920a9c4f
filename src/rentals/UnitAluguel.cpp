/*
 * Edits the rental current in TblAlug1: its member, its dates and its films. The controls work
 * through the data sources given in onBind, DtsAlug1 for the rental itself and DtsAlugFilm1 for
 * its films. Adding a film runs the picker, which answers in PickedFilmCode and leaves the film
 * current in TblFilme1. Confirming posts the rental, shows the thanks, closes the window and then
 * emits confirmed with the rental's number.
 */
#include "UnitAluguel.h"

#include "WindowParts.h"
#include "registers/UnitCstFilme.h"
#include "store/UnitModulo.h"
#include "ui/DBEdit.h"
#include "ui/DBGrid.h"
#include "ui/DBLookupComboBox.h"
#include "ui/DBText.h"
#include "ui/Accessible.h"
#include "ui/Guarded.h"
#include "ui/Keyboard.h"
#include "ui/MessageBoxes.h"

#include <QGroupBox>
#include <QKeyEvent>

TFrmAluguel *FrmAluguel = nullptr;

using namespace rentals;

TFrmAluguel::TFrmAluguel(QWidget *parent) : ui::Form(parent)
{
    setOuterSize(425, 304);
    setWindowTitle(QStringLiteral("Zendra II - Controle de aluguel"));
    addBevel();

    Label1 = addLabel(QStringLiteral("Controle"), 16, 8);
    Label1->setObjectName(QStringLiteral("Label1"));
    DBText1 = new ui::DBText(this);
    DBText1->setObjectName(QStringLiteral("DBText1"));
    DBText1->setGeometry(64, 8, 65, 17);
    ui::setTextColour(DBText1, Qt::red, true);
    DBText1->setDataField(QStringLiteral("Controle"));
    Label1->setBuddy(DBText1);

    Label2 = addLabel(QStringLiteral("Sócio"), 16, 40);
    Label2->setObjectName(QStringLiteral("Label2"));
    DBLookupComboBox1 = new ui::DBLookupComboBox(this);
    DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
    DBLookupComboBox1->setGeometry(56, 32, 241, 21);
    // The list field and the key field are both the name, so a rental refers to its member by name
    // and not by code.
    DBLookupComboBox1->setListField(QStringLiteral("Nome"));
    DBLookupComboBox1->setKeyField(QStringLiteral("Nome"));
    DBLookupComboBox1->setDataField(QStringLiteral("Socio"));
    ui::labelFor(Label2, DBLookupComboBox1);

    GroupBox1 = new QGroupBox(QStringLiteral("Filmes"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(16, 64, 393, 153);
    // The buttons and the grid are children of the group box, so their places count from its
    // corner: {8, 16} in a box at {16, 64} is {24, 80} in the window.
    BitBtn1 = makePictureButton(GroupBox1, "BitBtn1", QStringLiteral("Incluir"), {8, 16, 75, 25},
                                ui::Picture::New);
    BitBtn2 = makePictureButton(GroupBox1, "BitBtn2", QStringLiteral("Excluir"), {8, 48, 75, 25},
                                ui::Picture::Delete);
    DBGrid1 = new ui::DBGrid(GroupBox1);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setGeometry(96, 16, 289, 130);
    // Open to typing, unlike the grids of the picker and of the rental list.
    DBGrid1->setReadOnly(false);
    DBGrid1->setAccessibleName(QStringLiteral("Filmes do aluguel"));
    DBGrid1->setColumns(rentalFilmColumns());

    Label3 = addLabel(QStringLiteral("Data do Aluguel"), 16, 232);
    Label3->setObjectName(QStringLiteral("Label3"));
    DBEdit1 = new ui::DBEdit(this);
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    DBEdit1->setGeometry(120, 224, 97, 21);
    DBEdit1->setDataField(QStringLiteral("Data"));
    DBEdit1->setMaxChars(10);
    ui::labelFor(Label3, DBEdit1);

    Label4 = addLabel(QStringLiteral("Data para Devolução"), 16, 256);
    Label4->setObjectName(QStringLiteral("Label4"));
    DBEdit2 = new ui::DBEdit(this);
    DBEdit2->setObjectName(QStringLiteral("DBEdit2"));
    DBEdit2->setGeometry(120, 248, 97, 21);
    DBEdit2->setDataField(QStringLiteral("DataPrev"));
    DBEdit2->setMaxChars(10);
    ui::labelFor(Label4, DBEdit2);

    BitBtn4 = makePictureButton(this, "BitBtn4", QStringLiteral("&Confirmar"), {224, 224, 89, 25},
                                ui::Picture::Confirm);
    BitBtn3 = makeButton(this, "BitBtn3", QStringLiteral("&Cancelar"), {320, 224, 89, 25});
    // Alt+C is the underlined C of "&Confirmar", the button that stores, not
    // "&Cancelar" before it in tab order.
    ui::preferAccelerator(BitBtn4);

    // The member box needs two sources, DtsSocio1 for the names offered and DtsAlug1 for the
    // rental that holds the choice. The list is set first, so it is there when the box is given
    // its rental.
    onBind([this](TDTModulo &m) {
        DBText1->setDataSource(&m.DtsAlug1);
        DBLookupComboBox1->setListSource(&m.DtsSocio1);
        DBLookupComboBox1->setDataSource(&m.DtsAlug1);
        DBGrid1->setDataSource(&m.DtsAlugFilm1);
        DBEdit1->setDataSource(&m.DtsAlug1);
        DBEdit2->setDataSource(&m.DtsAlug1);
    });

    // The order is spelled out because it differs from the order of creation: "&Confirmar" is made
    // before "&Cancelar" but comes after it here, and the films grid follows its two buttons.
    setTabOrder(DBLookupComboBox1, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    setTabOrder(BitBtn2, DBGrid1);
    setTabOrder(DBGrid1, DBEdit1);
    setTabOrder(DBEdit1, DBEdit2);
    setTabOrder(DBEdit2, BitBtn3);
    setTabOrder(BitBtn3, BitBtn4);

    connect(BitBtn1, &QPushButton::clicked, this, ui::guard(this, &TFrmAluguel::BitBtn1Click));
    connect(BitBtn2, &QPushButton::clicked, this, ui::guard(this, &TFrmAluguel::BitBtn2Click));
    connect(BitBtn3, &QPushButton::clicked, this, ui::guard(this, &TFrmAluguel::BitBtn3Click));
    connect(BitBtn4, &QPushButton::clicked, this, ui::guard(this, &TFrmAluguel::BitBtn4Click));
}

// Adds the film chosen in the picker, with its title as it is now.
void TFrmAluguel::BitBtn1Click()
{
    // Without this reset, cancelling the picker would leave the code of an earlier pick in place
    // and add that film again.
    PickedFilmCode = -1;
    FrmCstFilme->showModal();
    // The picker leaves -1 when it is closed without confirming and 0 when no film was current;
    // neither adds a row.
    if (PickedFilmCode <= 0)
        return;
    store::Table &films = DTModulo->TblAlugFilm1;
    films.insert();
    DTModulo->TblAlugFilm1CodFil->setAsInteger(PickedFilmCode);
    // The title comes from the record still current in TblFilme1, the one the picker took the code
    // from, so nothing may move that table between the two. The row keeps its own copy of the
    // title.
    DTModulo->TblAlugFilm1TituFil->setAsString(DTModulo->TblFilme1Titulo->asString());
    films.post();
}

// Takes the current row out of the rental's films after a confirmation. The film itself in
// TblFilme1 is not addressed.
void TFrmAluguel::BitBtn2Click()
{
    if (!ui::confirmationBox(
            QStringLiteral("Tem certeza que deseja realmente excluir este Filme desta locação?"),
            QStringLiteral("Zendra II - Exclusão de Filme")))
        return;
    DTModulo->TblAlugFilm1.deleteRecord();
}

// Esc that no box took (the films grid and the look-up list keep theirs, a
// box with text typed drops it first) presses "&Cancelar".
void TFrmAluguel::keyPressEvent(QKeyEvent *event)
{
    // Only a plain Esc counts; with a modifier it goes to the base class. Clicking the button
    // instead of calling BitBtn3Click sends the key through the guarded connection, like the
    // mouse.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        BitBtn3->click();
        return;
    }
    ui::Form::keyPressEvent(event);
}

// Films added or removed meanwhile were already written to TblAlugFilm1 by their own buttons, and
// nothing here takes them back.
void TFrmAluguel::BitBtn3Click()
{
    close();
}

// Saved first, thanked after: a refused date shows its error and the window
// stays open with the rental still in edit.
void TFrmAluguel::BitBtn4Click()
{
    store::Table &rentals = DTModulo->TblAlug1;
    // edit runs even when nothing was changed, so an untouched rental is posted too and its signal
    // still follows.
    rentals.edit();
    rentals.post();
    ui::informationBox(QStringLiteral(
        "Operação Realizada com Sucesso!!!\rEntregue a fita e agradeça a preferencia."));
    close();
    // Emitted after the close, so a directly connected slot runs when this window has already been
    // told to go. The number is read from the record that is current at that moment.
    emit confirmed(DTModulo->TblAlug1Controle->asInteger());
}
