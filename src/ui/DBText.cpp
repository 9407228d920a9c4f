#include "DBText.h"

#include "store/Field.h"

namespace ui {

DBText::DBText(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_link.onDataChange = [this] { showField(); };
}

void DBText::showField()
{
    store::Field *f = m_link.field();
    setText(f && m_link.active() ? f->displayText() : QString());
}

} // namespace ui
