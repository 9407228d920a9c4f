#include "LabelFit.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>

void fitTitleFont(QLabel *label, int cellHeight)
{
    QFont font = label->font();
    font.setBold(true);
    for (int pixels = cellHeight; pixels > 6; --pixels) {
        font.setPixelSize(pixels);
        const QFontMetrics metrics(font);
        if (metrics.height() <= cellHeight &&
            metrics.horizontalAdvance(label->text()) <= label->width())
            break;
    }
    label->setFont(font);
}

void growToText(QLabel *label)
{
    if (!label->wordWrap())
        return;
    const int needed = label->heightForWidth(label->width());
    if (needed > label->height())
        label->resize(label->width(), needed);
}

void shrinkToBox(QLabel *label)
{
    if (!label->wordWrap())
        return;
    QFont font = label->font();
    int pixels = QFontInfo(font).pixelSize();
    while (label->heightForWidth(label->width()) > label->height() && pixels > 7) {
        font.setPixelSize(--pixels);
        label->setFont(font);
    }
}
