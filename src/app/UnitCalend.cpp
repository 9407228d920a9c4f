#include "UnitCalend.h"

#include "store/Clock.h"
#include "ui/Guarded.h"
#include "ui/Keyboard.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QLocale>
#include <QPushButton>
#include <QTextCharFormat>

TFrmCalend *FrmCalend = nullptr;

TFrmCalend::TFrmCalend(QWidget *parent, Build build) : ui::Form(parent)
{
    setObjectName(QStringLiteral("FrmCalend"));
    setWindowTitle(QStringLiteral("Zendra II - Calendário"));
    setBorderIcons(BorderIcons::CloseOnly);
    setOuterSize(201, 228);
    addBevel();

    BitBtn1 = new QPushButton(QStringLiteral("&Ok"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(48, 168, 99, 25);
    connect(BitBtn1, &QPushButton::clicked, this, ui::guard(this, &TFrmCalend::BitBtn1Click));
    if (build == Build::Now)
        buildMonthCalendar();
    FormCreate();
}

void TFrmCalend::buildMonthCalendar()
{
    MonthCalendar1 = new QCalendarWidget(this);
    MonthCalendar1->setObjectName(QStringLiteral("MonthCalendar1"));
    MonthCalendar1->setGeometry(8, 8, 176, 153);
    MonthCalendar1->setFirstDayOfWeek(QLocale().firstDayOfWeek());
    MonthCalendar1->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    MonthCalendar1->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    MonthCalendar1->setGridVisible(false);
    // The month grid inside is what takes the focus.
    MonthCalendar1->setAccessibleName(QStringLiteral("Calendário"));
    if (auto *days = MonthCalendar1->findChild<QAbstractItemView *>())
        days->setAccessibleName(QStringLiteral("Calendário"));
    // First in tab order, before "&Ok", however late it was made.
    setTabOrder(MonthCalendar1, BitBtn1);
}

void TFrmCalend::FormCreate()
{
    m_startDay = store::today();
    if (MonthCalendar1)
        showStartDay();
}

void TFrmCalend::showStartDay()
{
    // Today is marked, as a month calendar does; selecting it shows its month.
    QTextCharFormat mark;
    mark.setFontWeight(QFont::Bold);
    mark.setForeground(QColor(128, 0, 0));
    mark.setFontUnderline(true);
    MonthCalendar1->setDateTextFormat(m_startDay, mark);
    MonthCalendar1->setSelectedDate(m_startDay);
}

void TFrmCalend::showEvent(QShowEvent *event)
{
    if (!MonthCalendar1) {
        buildMonthCalendar();
        showStartDay();
        MonthCalendar1->show();
        // The focus was given before the window had it: the first control now.
        ui::focusFirstControl(this);
    }
    ui::Form::showEvent(event);
}

void TFrmCalend::BitBtn1Click()
{
    close();
}
