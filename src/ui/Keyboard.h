#pragma once

class QWidget;

namespace ui {

// The first control of the window that Tab reaches: shown, enabled and
// taking the focus by Tab; null when there is none.
QWidget *firstInTabOrder(QWidget *window);

// Puts the focus on the window's first control in tab order, so that each
// showing starts there and not on the control last used.
void focusFirstControl(QWidget *window);

} // namespace ui
