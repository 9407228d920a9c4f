#pragma once

#include "ui/Form.h"

class QCalendarWidget;
class QPushButton;

// The desk calendar: one month, today marked; the chosen date is not used.
class TFrmCalend : public ui::Form
{
    Q_OBJECT
public:
    explicit TFrmCalend(QWidget *parent = nullptr);

    QCalendarWidget *MonthCalendar1 = nullptr;
    QPushButton *BitBtn1 = nullptr;

    void FormCreate();
    void BitBtn1Click();
};

extern TFrmCalend *FrmCalend;
