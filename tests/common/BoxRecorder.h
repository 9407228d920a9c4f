#pragma once

#include "ui/MessageBoxes.h"

#include <QStringList>

// Answers every message box of the program with Yes / OK and records it:
// standard error boxes by their text, any other box marked with "?".
class BoxRecorder
{
public:
    BoxRecorder()
    {
        ui::setBoxHandler([this](const ui::BoxRequest &r) {
            texts << (r.kind == ui::BoxKind::StandardError ? r.text : QStringLiteral("?") + r.text);
            return true;
        });
    }
    ~BoxRecorder() { ui::setBoxHandler({}); }
    BoxRecorder(const BoxRecorder &) = delete;
    BoxRecorder &operator=(const BoxRecorder &) = delete;

    QStringList texts;
};
