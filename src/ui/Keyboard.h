#pragma once

class QAbstractButton;
class QWidget;

namespace ui {

// The first control of the window that Tab reaches: shown, enabled and
// taking the focus by Tab; null when there is none.
QWidget *firstInTabOrder(QWidget *window);

// Puts the focus on the window's first control in tab order, so that each
// showing starts there and not on the control last used.
void focusFirstControl(QWidget *window);

// Where controls of a window share an accelerator, Qt presses none of them
// (Alt+key only moves the focus from one to the other). This gives each
// key one owner: the menu bar's letters come first, then among the buttons
// the first in tab order; the others keep their underline but not the key.
// Runs again whenever the window's buttons are shown or hidden.
void settleAccelerators(QWidget *window);
// This button keeps its accelerator against the menu bar and every other
// control of its window, whatever the tab order.
void preferAccelerator(QAbstractButton *button);

} // namespace ui
