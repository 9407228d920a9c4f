/*
 * Shows the current rental with its member and films, works out the days since it was made, and
 * stores today as its return date. The texts and the grid are fed by data sources, while FormShow
 * fills the two edits whenever the window is shown. Confirming writes to TblAlug1 through the
 * shared DTModulo and then emits returned. The window keeps no key of its own, so the module's
 * current rental is the one shown and changed.
 */
#include "UnitDevoluc.h"

#include "WindowParts.h"
#include "store/Clock.h"
#include "store/DatasetError.h"
#include "store/UnitModulo.h"
#include "ui/Accessible.h"
#include "ui/DBGrid.h"
#include "ui/DBText.h"
#include "ui/Guarded.h"
#include "ui/MessageBoxes.h"

#include <QGroupBox>
#include <QLineEdit>

TFrmDevoluc *FrmDevoluc = nullptr;

using namespace rentals;

// A rental made today gives 0, one of 1 March seen on 4 March gives 3, and a date after today
// gives a negative number. The invalid date has to be replaced first, because QDate::daysTo
// answers 0 for it, which would look like a rental made today.
qint64 rentalDays(const QDate &rentalDate, const QDate &today)
{
    const QDate from = rentalDate.isValid() ? rentalDate : QDate(1899, 12, 30);
    return from.daysTo(today);
}

TFrmDevoluc::TFrmDevoluc(QWidget *parent) : ui::Form(parent)
{
    setOuterSize(339, 354);
    setWindowTitle(QStringLiteral("Zendra II - Controle de devolução"));
    addBevel();

    Label1 = addLabel(QStringLiteral("Controle"), 8, 8);
    Label1->setObjectName(QStringLiteral("Label1"));
    DBText2 = new ui::DBText(this);
    DBText2->setObjectName(QStringLiteral("DBText2"));
    DBText2->setGeometry(56, 8, 65, 17);
    ui::setTextColour(DBText2, Qt::red, true);
    DBText2->setDataField(QStringLiteral("Controle"));
    Label1->setBuddy(DBText2);

    Label2 = addLabel(QStringLiteral("Sócio"), 8, 32);
    Label2->setObjectName(QStringLiteral("Label2"));
    DBText1 = new ui::DBText(this);
    DBText1->setObjectName(QStringLiteral("DBText1"));
    DBText1->setGeometry(56, 32, 265, 17);
    ui::setTextColour(DBText1, Qt::black, true);
    DBText1->setDataField(QStringLiteral("Socio"));
    Label2->setBuddy(DBText1);

    GroupBox1 = new QGroupBox(QStringLiteral("Filmes"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(8, 56, 313, 169);
    DBGrid1 = new ui::DBGrid(GroupBox1);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setGeometry(8, 16, 297, 145);
    DBGrid1->setReadOnly(true);
    DBGrid1->setAccessibleName(QStringLiteral("Filmes do aluguel"));
    DBGrid1->setColumns(rentalFilmColumns());
    // The two texts follow the rental source and the grid follows the film source, so one callback
    // attaches both.
    onBind([this](TDTModulo &m) {
        DBText2->setDataSource(&m.DtsAlug1);
        DBText1->setDataSource(&m.DtsAlug1);
        DBGrid1->setDataSource(&m.DtsAlugFilm1);
    });

    Label3 = addLabel(QStringLiteral("Data da Devolução"), 8, 240);
    Label3->setObjectName(QStringLiteral("Label3"));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setGeometry(104, 232, 89, 21);
    Edit2->setReadOnly(true);
    ui::labelFor(Label3, Edit2);

    Label4 = addLabel(QStringLiteral("Diárias"), 8, 264);
    Label4->setObjectName(QStringLiteral("Label4"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(104, 256, 89, 21);
    Edit1->setReadOnly(true);
    ui::labelFor(Label4, Edit1);
    QFont bold = Edit1->font();
    bold.setBold(true);
    Edit1->setFont(bold);
    QPalette face = Edit1->palette();
    // The edit's background takes the button colour, which sets this computed value apart from a
    // field meant for typing.
    face.setColor(QPalette::Base, face.color(QPalette::Button));
    Edit1->setPalette(face);

    BitBtn1 = makePictureButton(this, "BitBtn1", QStringLiteral("Confirmar"), {8, 288, 89, 25},
                                ui::Picture::Confirm);
    BitBtn2 = makeButton(this, "BitBtn2", QStringLiteral("&Fechar"), {104, 288, 89, 25});

    // Each call links a pair, so it has to start at the widget that ended the call before. Edit2
    // comes last although it stands above the buttons.
    setTabOrder(GroupBox1, DBGrid1);
    setTabOrder(DBGrid1, Edit1);
    setTabOrder(Edit1, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    setTabOrder(BitBtn2, Edit2);

    connect(BitBtn1, &QPushButton::clicked, this, ui::guard(this, &TFrmDevoluc::BitBtn1Click));
    connect(BitBtn2, &QPushButton::clicked, this, ui::guard(this, &TFrmDevoluc::BitBtn2Click));
}

void TFrmDevoluc::showEvent(QShowEvent *event)
{
    ui::Form::showEvent(event);
    ui::guarded([this] { FormShow(); });
}

void TFrmDevoluc::FormShow()
{
    // The day is read once, so both edits agree even if midnight passes between them.
    const QDate today = store::today();
    const QDate rented = DTModulo->TblAlug1Data->asDate();
    Edit1->setText(QString::number(rentalDays(rented, today)));
    Edit2->setText(today.toString(QStringLiteral("dd/MM/yyyy")));
}

// With no rental there is nothing to return: refuse instead of making one.
void TFrmDevoluc::BitBtn1Click()
{
    store::Table &rentals = DTModulo->TblAlug1;
    if (rentals.active() && rentals.isEmpty())
        throw store::DatasetError(rentals.name(), QString::fromUtf8(store::msg::emptyDataset));
    // The order matters: the record is put in edit state, changed, then posted. An exception from
    // any of these steps skips both the message and the signal, so listeners hear of a return once
    // post has come back.
    rentals.edit();
    // Today is read again instead of being taken from Edit2, so a window left open past midnight
    // stores the day of confirmation.
    DTModulo->TblAlug1DataDevol->setAsDate(store::today());
    rentals.post();
    ui::informationBox(
        QStringLiteral("Operação Realizada com Sucess!!!\rReceba as fitas e agradeça."));
    emit returned(DTModulo->TblAlug1Controle->asInteger());
}

void TFrmDevoluc::BitBtn2Click()
{
    close();
}
