#include "Accessible.h"

#include <QLabel>

namespace ui {

void labelFor(QLabel *label, QWidget *control)
{
    label->setBuddy(control);
    // A drop-down box would otherwise be announced by the text it holds.
    control->setAccessibleName(label->text());
}

} // namespace ui
