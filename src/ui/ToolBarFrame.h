#pragma once

#include <QFrame>

namespace ui {

// A frame that holds tool buttons at fixed places and is a tool bar to
// assistive technology, where a plain frame would be only a border.
class ToolBarFrame : public QFrame
{
    Q_OBJECT
public:
    explicit ToolBarFrame(QWidget *parent = nullptr);
};

} // namespace ui
