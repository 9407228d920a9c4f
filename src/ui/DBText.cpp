/*
 * Shows a field's display text as plain text; link changes go through m_whenShown, which calls
 * showField() to set the label.
 */
#include "DBText.h"

#include "WhenShown.h"
#include "store/Field.h"

namespace ui {

DBText::DBText(QWidget *parent)
    : QLabel(parent), m_whenShown(new WhenShown(this, [this] { showField(); }))
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_link.onDataChange = [this] { m_whenShown->request(); };
}

void DBText::showField()
{
    store::Field *f = m_link.field();
    setText(f && m_link.active() ? f->displayText() : QString());
}

} // namespace ui
