#pragma once

#include "reports/RentalFilter.h"
#include "ui/Form.h"

class QGroupBox;
class QLabel;
class QRadioButton;

namespace ui {
class DBGrid;
class SpeedButton;
} // namespace ui

// The rental query window: the rental query in a read-only grid, filtered by
// the radio group, and printed as the rental list.
class TFrmQryConsult : public ui::Form
{
    Q_OBJECT
public:
    explicit TFrmQryConsult(QWidget *parent = nullptr);

    QGroupBox *RadioGroup1;
    QRadioButton *RadioGroup1Items[4];
    QLabel *Panel1;
    ui::SpeedButton *SpeedButton1;
    ui::DBGrid *DBGrid1;

    // The radio group's selection: 0 "Todos" .. 3 "Atrassados".
    int itemIndex() const;
    void setItemIndex(int index);

    void SpeedButton1Click();
    void RadioGroup1Click();
    void FormShow();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void runQuery();
};

extern TFrmQryConsult *FrmQryConsult;
