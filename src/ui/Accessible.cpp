#include "Accessible.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace ui {

void labelFor(QLabel *label, QWidget *control)
{
    label->setBuddy(control);
    // A drop-down box would otherwise be announced by the text it holds.
    control->setAccessibleName(label->text());
    // The focus lands in an editable box's own line, which a screen reader
    // reads on its own.
    if (auto *box = qobject_cast<QComboBox *>(control); box && box->lineEdit())
        box->lineEdit()->setAccessibleName(label->text());
}

} // namespace ui
