#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

// The window shown while the program, its other windows already closed,
// waits for the copy of the tables: so that it never seems to hang.
class CopyProgress : public QWidget
{
public:
    CopyProgress();
    void setPercent(int percent);

private:
    QLabel *m_text;
    QProgressBar *m_bar;
};
