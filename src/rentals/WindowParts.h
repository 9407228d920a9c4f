#pragma once

#include "ui/Pictures.h"

#include <QColor>
#include <QLabel>
#include <QPushButton>

// Small builders shared by the rental windows' absolute layouts.
namespace rentals {

inline const QColor maroon(128, 0, 0);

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

// A raised panel with a big maroon bold caption.
inline QLabel *makeTitlePanel(QWidget *parent, const QString &caption, const QRect &geometry)
{
    auto *panel = new QLabel(caption, parent);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setGeometry(geometry);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);
    panel->setAlignment(Qt::AlignCenter);
    QFont font = panel->font();
    font.setPixelSize(24);
    font.setBold(true);
    panel->setFont(font);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::WindowText, maroon);
    panel->setPalette(pal);
    return panel;
}

inline void setTextColour(QWidget *widget, const QColor &colour, bool bold)
{
    QPalette pal = widget->palette();
    pal.setColor(QPalette::WindowText, colour);
    pal.setColor(QPalette::Text, colour);
    widget->setPalette(pal);
    QFont font = widget->font();
    font.setBold(bold);
    widget->setFont(font);
}

} // namespace rentals
