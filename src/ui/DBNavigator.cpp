/*
 * Draws a row of four record-movement buttons and keeps them in step with a data set. A click goes
 * through btnClick, which moves the data set inside guarded() and then refreshes the buttons; a
 * change reported by m_link refreshes them as well. updateButtons() works out from the current row
 * and the row after it which directions are open. Without a data set the buttons stay greyed and a
 * click does nothing.
 */
#include "DBNavigator.h"

#include "Guarded.h"
#include "store/DataSet.h"

#include <QPainter>
#include <QPolygon>
#include <QToolButton>

namespace ui {

namespace {
// Triangles with a bar, drawn here so they look the same on every platform.
QIcon glyph(DBNavigator::Button which)
{
    QPixmap pixmap(11, 10);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    const bool back = which == DBNavigator::First || which == DBNavigator::Prior;
    const bool bar = which == DBNavigator::First || which == DBNavigator::Last;
    // Leaves room for the bar: First has its triangle in columns 3 to 8 with the bar at 1, Last
    // has it in 2 to 7 with the bar at 8.
    const int x0 = bar ? (back ? 4 : 2) : 3;
    QPolygon triangle;
    if (back)
        triangle << QPoint(x0 + 4, 0) << QPoint(x0 + 4, 9) << QPoint(x0 - 1, 4)
                 << QPoint(x0 - 1, 5);
    else
        triangle << QPoint(x0, 0) << QPoint(x0, 9) << QPoint(x0 + 5, 4) << QPoint(x0 + 5, 5);
    p.drawPolygon(triangle);
    if (bar)
        p.drawRect(back ? 1 : 8, 0, 2, 10);
    p.end();
    return QIcon(pixmap);
}

// Indexed by Button value, so the order must follow the enum.
const char *const accessibleNames[] = {"Primeiro", "Anterior", "Próximo", "Último"};
} // namespace

DBNavigator::DBNavigator(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    for (int i = First; i <= Last; ++i) {
        auto *button = new QToolButton(this);
        button->setFocusPolicy(Qt::NoFocus);
        button->setIcon(glyph(Button(i)));
        button->setIconSize(QSize(11, 10));
        button->setAccessibleName(QString::fromUtf8(accessibleNames[i]));
        connect(button, &QToolButton::clicked, this, [this, i] { btnClick(Button(i)); });
        m_buttons[i] = button;
    }
    // Set only once the four buttons exist, because updateButtons() uses each of them unchecked.
    m_link.onDataChange = [this] { updateButtons(); };
    updateButtons();
}

void DBNavigator::btnClick(Button which)
{
    store::DataSet *set = m_link.dataSet();
    if (!set)
        return;
    guarded([&] {
        switch (which) {
        case First:
            set->first();
            break;
        case Prior:
            set->prior();
            break;
        case Next:
            set->next();
            break;
        case Last:
            set->last();
            break;
        }
    });
    updateButtons();
}

void DBNavigator::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The buttons share the width; the last one takes what is left over.
    const int w = width() / 4;
    // At a width of 103, w is 25 and the last button gets 28.
    for (int i = First; i <= Last; ++i)
        m_buttons[i]->setGeometry(i * w, 0, i == Last ? width() - 3 * w : w, height());
}

void DBNavigator::updateButtons()
{
    store::DataSet *set = m_link.dataSet();
    bool active = false;
    bool downEnabled = false;
    int row = -1;
    // What was assigned before a throw is kept: if only hasRecord() fails on row 5, First and
    // Prior stay enabled while Next and Last are greyed.
    try {
        active = set && set->active() && !set->isEmpty();
        row = active ? set->recNo() : -1;
        // Only whether a row follows: no need to read every key.
        downEnabled = active && row >= 0 && set->hasRecord(row + 1);
    } catch (const store::DataError &) {
        // Keys locked away right now: the buttons follow at the next change.
    }
    const bool upEnabled = active && row > 0;
    m_buttons[First]->setEnabled(upEnabled);
    m_buttons[Prior]->setEnabled(upEnabled);
    m_buttons[Next]->setEnabled(downEnabled);
    m_buttons[Last]->setEnabled(downEnabled);
}

} // namespace ui
