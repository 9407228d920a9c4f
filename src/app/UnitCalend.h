#pragma once

#include "ui/Form.h"

#include <QDate>

class QCalendarWidget;
class QPushButton;

// The desk calendar: one month, today marked; the chosen date is not used.
class TFrmCalend : public ui::Form
{
    Q_OBJECT
public:
    // WhenShown: the month calendar itself is made at the first showing, on
    // the day of this window's creation (start-up need not wait for it).
    enum class Build
    {
        Now,
        WhenShown
    };
    explicit TFrmCalend(QWidget *parent = nullptr, Build build = Build::Now);

    QCalendarWidget *MonthCalendar1 = nullptr;
    QPushButton *BitBtn1 = nullptr;

    void FormCreate();
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildMonthCalendar();
    void showStartDay();

    QDate m_startDay;
};

extern TFrmCalend *FrmCalend;
