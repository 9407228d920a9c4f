#include "LabelFit.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <algorithm>

namespace {

bool fits(QFont &font, int pixels, const QLabel *label, int cellHeight)
{
    font.setPixelSize(pixels);
    const QFontMetrics metrics(font);
    return metrics.height() <= cellHeight &&
           metrics.horizontalAdvance(label->text()) <= label->width();
}

} // namespace

void fitTitleFont(QLabel *label, int cellHeight)
{
    // The largest size that fits, not below 7. Each size tried is a font of
    // its own to find and load, so the search starts from the size the
    // full-size measure points at instead of stepping down one by one.
    constexpr int smallest = 7;
    QFont font = label->font();
    font.setBold(true);
    int pixels = cellHeight;
    if (!fits(font, pixels, label, cellHeight)) {
        const QFontMetrics full(font);
        const int advance = std::max(1, full.horizontalAdvance(label->text()));
        const double scale = std::min(double(label->width()) / advance,
                                      double(cellHeight) / std::max(1, full.height()));
        pixels = std::clamp(int(cellHeight * scale + 0.5), smallest, cellHeight - 1);
        while (pixels > smallest && !fits(font, pixels, label, cellHeight))
            --pixels;
        while (pixels + 1 < cellHeight && fits(font, pixels + 1, label, cellHeight))
            ++pixels;
    }
    font.setPixelSize(pixels);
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
