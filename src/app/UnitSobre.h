#pragma once

#include "ui/Form.h"

class QFrame;
class QLabel;
class QPushButton;

// The about window: borderless as the start-up splash, and with a sizeable
// border and its close button when opened from the main window.
class TFrmSobre : public ui::Form
{
    Q_OBJECT
public:
    explicit TFrmSobre(QWidget *parent = nullptr);

    QFrame *Panel1 = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label7 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QPushButton *BitBtn1 = nullptr;

    void Label3Click();
    void Label4Click();

    // Shown without waiting and painted at once (start-up splash).
    void showAsSplash();
    // A title bar with its caption, a system menu and a close box.
    void useSizeableBorder();
    void setOuterHeight(int height);
    void setOuterWidth(int width);

    static constexpr int clientWidth = 276;
    static constexpr int clientHeight = 158;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// The about window while it exists (splash or dialog), else null.
extern TFrmSobre *FrmSobre;
