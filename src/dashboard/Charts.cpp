#include "Charts.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QHorizontalBarSeries>
#include <QLocale>
#include <QStackedBarSeries>
#include <QValueAxis>

namespace dashboard {

QColor seriesColour(const Figure &figure, int series)
{
    // On time: bluish green; late: vermilion; open: sky blue. One series: blue.
    static const QColor states[] = {QColor(0x00, 0x9E, 0x73), QColor(0xD5, 0x5E, 0x00),
                                    QColor(0x56, 0xB4, 0xE9)};
    // Money: cash bluish green, Pix sky blue, debit orange, credit reddish
    // purple, then the rest of the palette; what is owed in vermilion.
    static const QColor methods[] = {QColor(0x00, 0x9E, 0x73), QColor(0x56, 0xB4, 0xE9),
                                     QColor(0xE6, 0x9F, 0x00), QColor(0xCC, 0x79, 0xA7),
                                     QColor(0x00, 0x72, 0xB2), QColor(0xD5, 0x5E, 0x00),
                                     QColor(0xF0, 0xE4, 0x42)};
    if (figure.money)
        return figure.series.size() == 1 ? states[1] : methods[std::max(series, 0) % 7];
    if (figure.stacked && series >= 0 && series < 3)
        return states[series];
    return QColor(0x00, 0x72, 0xB2);
}

QChart *makeChart(const Figure &figure)
{
    if (figure.series.isEmpty())
        return nullptr;
    auto *chart = new QChart;
    chart->setTitle(figure.name);
    chart->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    chart->setLocalizeNumbers(true);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setVisible(figure.series.size() > 1);
    chart->legend()->setAlignment(Qt::AlignBottom);

    // Rankings read best from top to bottom with long names beside the bars;
    // time runs left to right.
    QAbstractBarSeries *series = nullptr;
    if (figure.stacked)
        series = new QStackedBarSeries;
    else
        series = new QHorizontalBarSeries;
    qint64 highest = 0;
    std::vector<qint64> totals(size_t(figure.rows()), 0);
    for (int s = 0; s < figure.series.size(); ++s) {
        auto *set = new QBarSet(figure.series[s]);
        set->setColor(seriesColour(figure, s));
        set->setBorderColor(seriesColour(figure, s).darker(130));
        set->setLabelColor(figure.stacked ? Qt::black : Qt::black);
        // Bars from the first row down: a horizontal series draws its first at the bottom.
        for (int r = 0; r < figure.rows(); ++r) {
            const int row = figure.stacked ? r : figure.rows() - 1 - r;
            // Money is drawn in whole reais; the table has the centavos.
            const qint64 cents = figure.values[size_t(row)][size_t(s)];
            const qint64 v = figure.money ? (cents + (cents < 0 ? -50 : 50)) / 100 : cents;
            totals[size_t(row)] += v;
            *set << double(v);
        }
        series->append(set);
    }
    for (qint64 t : totals)
        highest = std::max(highest, t);
    series->setLabelsVisible(true);
    series->setLabelsFormat(QStringLiteral("@value"));
    series->setLabelsPosition(figure.stacked ? QAbstractBarSeries::LabelsCenter
                                             : QAbstractBarSeries::LabelsOutsideEnd);
    if (!figure.stacked)
        series->setBarWidth(0.7);
    chart->addSeries(series);

    QStringList categories;
    for (int r = 0; r < figure.rows(); ++r)
        categories << figure.labels[figure.stacked ? r : figure.rows() - 1 - r];
    auto *labels = new QBarCategoryAxis;
    labels->append(categories);
    auto *counts = new QValueAxis;
    counts->setLabelFormat(QStringLiteral("%.0f"));
    // Room beside the longest bar for its value; whole steps only.
    const qint64 top = std::max<qint64>(4, highest + highest / 8 + 1);
    counts->setRange(0, double(top));
    counts->setTickCount(int(std::min<qint64>(top, 5)) + 1);
    counts->applyNiceNumbers();
    if (figure.money)
        counts->setTitleText(QStringLiteral("R$"));
    chart->addAxis(labels, figure.stacked ? Qt::AlignBottom : Qt::AlignLeft);
    chart->addAxis(counts, figure.stacked ? Qt::AlignLeft : Qt::AlignBottom);
    series->attachAxis(labels);
    series->attachAxis(counts);
    if (figure.stacked && figure.rows() > 12)
        labels->setLabelsAngle(-90);
    return chart;
}

} // namespace dashboard
