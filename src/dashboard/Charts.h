#pragma once

#include "Figures.h"

#include <QColor>

QT_BEGIN_NAMESPACE
class QChart;
QT_END_NAMESPACE

namespace dashboard {

// Colours that stay apart for colour-blind readers (Okabe and Ito).
QColor seriesColour(const Figure &figure, int series);

// The figure as a bar chart with its values written on the bars; nullptr
// for a figure that is only a list. The caller owns it.
QChart *makeChart(const Figure &figure);

} // namespace dashboard
