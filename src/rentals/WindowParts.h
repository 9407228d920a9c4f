#pragma once

#include "ui/DataSetModel.h"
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

// The films of the current rental, as the editor and the return window list them.
inline QVector<ui::GridColumn> rentalFilmColumns()
{
    return {
        {QStringLiteral("CodFil"), QStringLiteral("Código"), 49},
        {QStringLiteral("TituFil"), QStringLiteral("Título"), 207},
    };
}

// Rentals with their return date, as the return list and the query window list them.
inline QVector<ui::GridColumn> rentalReturnColumns()
{
    return {
        {QStringLiteral("Controle"), QStringLiteral("Controle"), 46},
        {QStringLiteral("Socio"), QStringLiteral("Sócio"), 169},
        {QStringLiteral("Data"), QStringLiteral("Data do Aluguel"), 85},
        {QStringLiteral("DataPrev"), QStringLiteral("Data Prevista"), 81},
        {QStringLiteral("DataDevol"), QStringLiteral("Data da Dev"), 71},
    };
}

} // namespace rentals
