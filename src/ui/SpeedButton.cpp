/*
 * Sets up a tool button with its icon beside the caption; setPicture takes icon and icon size from
 * one Picture, so the two stay in step.
 */
#include "SpeedButton.h"

namespace ui {

SpeedButton::SpeedButton(QWidget *parent) : QToolButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setAutoRaise(false);
}

SpeedButton::SpeedButton(const QString &caption, Picture picture, QWidget *parent)
    : SpeedButton(parent)
{
    setText(caption);
    setPicture(picture);
}

void SpeedButton::setPicture(Picture picture)
{
    setIcon(buttonIcon(picture));
    setIconSize(pictureSize(picture));
}

} // namespace ui
