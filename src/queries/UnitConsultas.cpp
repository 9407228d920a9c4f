/*
 * Shows rentals in a read-only grid, narrowed by four radio buttons, and opens a preview of the
 * rental report. A new selection and each showing of the form both lead to runQuery(), which
 * applies the chosen filter to the query in the shared DTModulo, so the filter stays in force
 * there for whoever else reads that query.
 */
#include "UnitConsultas.h"

#include "preview/ReportPreview.h"
#include "reports/UnitQR_ConsAlug.h"
#include "rentals/WindowParts.h"
#include "store/UnitModulo.h"
#include <QLineEdit> // DBGrid.h needs the complete type

#include "core/Settings.h"
#include "ui/DBGrid.h"
#include "ui/Guarded.h"
#include "ui/SpeedButton.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

TFrmQryConsult *FrmQryConsult = nullptr;

TFrmQryConsult::TFrmQryConsult(QWidget *parent) : ui::Form(parent)
{
    setObjectName(QStringLiteral("FrmQryConsult"));
    const core::Settings &s = core::settings();
    setWindowTitle(QStringLiteral("ZendraII - Consultas por ") + s.authorSignature +
                   QLatin1Char(' ') + s.authorWebAddress);
    setBorderIcons(BorderIcons::CloseOnly);
    setOuterSize(515, 441);
    addBevel();

    RadioGroup1 = new QGroupBox(QStringLiteral("Alugueis"), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioGroup1->setGeometry(8, 8, 161, 89);
    auto *group = new QButtonGroup(this);
    const QString items[4] = {QStringLiteral("Todos"), QStringLiteral("Devolvidos"),
                              QStringLiteral("Pendentes"), QStringLiteral("Atrassados")};
    // Items share the group's client area evenly, as a radio group lays them out.
    const int top = 15;
    // Whole pixels: (89 - 15 - 4) / 4 gives 17, so the items start at 15, 32, 49 and 66 and end at
    // 83, inside the box.
    const int step = (89 - top - 4) / 4;
    for (int i = 0; i < 4; ++i) {
        auto *item = new QRadioButton(items[i], RadioGroup1);
        item->setObjectName(QStringLiteral("RadioGroup1Item%1").arg(i));
        item->setGeometry(8, top + i * step, 145, step);
        // The id is the item's index, the same number that runQuery() turns into a RentalFilter,
        // so the order of the captions must match that enum.
        group->addButton(item, i);
        RadioGroup1Items[i] = item;
    }
    // Checked before the signal is connected, so that building the form runs no query.
    RadioGroup1Items[0]->setChecked(true);
    // Any change of the selection, by mouse or arrow keys, runs the query again.
    connect(group, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        // A change toggles two buttons, one off and one on; reacting only to the one switched on
        // runs the query once.
        if (checked)
            ui::guarded([this] { RadioGroup1Click(); });
    });

    Panel1 = ui::addTitlePanel(this, QStringLiteral("Consulta Dinâmica de Alugueis"),
                               {178, 13, 321, 33}, 19);

    SpeedButton1 = new ui::SpeedButton(QStringLiteral("&Imprimir"), ui::Picture::Print, this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setGeometry(178, 67, 113, 30);
    SpeedButton1->setAutoRaise(true);
    connect(SpeedButton1, &QToolButton::clicked, this,
            ui::guard(this, &TFrmQryConsult::SpeedButton1Click));

    DBGrid1 = new ui::DBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setGeometry(8, 104, 491, 297);
    DBGrid1->setReadOnly(true);
    DBGrid1->setAccessibleName(QStringLiteral("Aluguéis"));
    DBGrid1->setColumns(rentals::rentalReturnColumns());
    onBind([this](TDTModulo &m) { DBGrid1->setDataSource(&m.DtsQryAlug); });

    setTabOrder(RadioGroup1Items[0], DBGrid1);
    Panel1->setFocusPolicy(Qt::NoFocus);
}

int TFrmQryConsult::itemIndex() const
{
    for (int i = 0; i < 4; ++i)
        if (RadioGroup1Items[i]->isChecked())
            return i;
    return -1;
}

// An index out of range is ignored. A real change toggles the buttons and so runs the query as a
// click does.
void TFrmQryConsult::setItemIndex(int index)
{
    if (index >= 0 && index < 4)
        RadioGroup1Items[index]->setChecked(true);
}

void TFrmQryConsult::runQuery()
{
    if (!DTModulo)
        return;
    // With no button checked itemIndex() is -1, which becomes 0, the first item.
    const int index = std::max(0, itemIndex());
    applyRentalFilter(DTModulo->QryAluguel, RentalFilter(index));
}

void TFrmQryConsult::SpeedButton1Click()
{
    if (RltConsAlug)
        printing::ReportPreview::of(*RltConsAlug).Preview();
}

void TFrmQryConsult::RadioGroup1Click()
{
    runQuery();
}

void TFrmQryConsult::FormShow()
{
    // Runs the query again so that rentals made since start-up appear.
    runQuery();
}

void TFrmQryConsult::showEvent(QShowEvent *event)
{
    // The base class handles the event first; the query then runs under guarded(), like the other
    // handlers.
    ui::Form::showEvent(event);
    ui::guarded([this] { FormShow(); });
}
