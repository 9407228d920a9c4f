#pragma once

class QLabel;
class QWidget;

namespace ui {

// Names a control after the label beside it for screen readers: the label's
// text becomes the control's accessible name and the label its buddy, which
// gives the "labelled by" relation. Nothing changes on screen: the labels
// carry no accelerator.
void labelFor(QLabel *label, QWidget *control);

} // namespace ui
