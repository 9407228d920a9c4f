#pragma once

#include "Pictures.h"

#include <QToolButton>

namespace ui {

// Button with a picture beside its caption that never takes the focus, so
// pressing it leaves the box being typed in as it is: the data set's settle
// writes that text, not a focus change.
class SpeedButton : public QToolButton
{
    Q_OBJECT
public:
    explicit SpeedButton(QWidget *parent = nullptr);
    SpeedButton(const QString &caption, Picture picture, QWidget *parent = nullptr);

    void setPicture(Picture picture);
};

} // namespace ui
