#pragma once

#include "ui/Pictures.h"

#include <QColor>
#include <QLabel>
#include <QPushButton>

// Small builders shared by the rental windows' absolute layouts.
namespace rentals {

inline QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption,
                               const QRect &geometry)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    button->setAutoDefault(false);
    return button;
}

inline QPushButton *makePictureButton(QWidget *parent, const char *name, const QString &caption,
                                      const QRect &geometry, ui::Picture picture)
{
    QPushButton *button = makeButton(parent, name, caption, geometry);
    button->setIcon(ui::buttonIcon(picture));
    button->setIconSize(ui::pictureSize(picture));
    return button;
}

} // namespace rentals
