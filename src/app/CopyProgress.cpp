/*
 * A small fixed-size window with one line of text above a percentage bar; its owner shows it and
 * moves the bar through setPercent.
 */
#include "CopyProgress.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

CopyProgress::CopyProgress()
    : m_text(new QLabel(QStringLiteral("Fazendo a cópia de segurança das tabelas…"), this)),
      m_bar(new QProgressBar(this))
{
    setObjectName(QStringLiteral("CopyProgress"));
    setWindowTitle(QStringLiteral("Zendra II - Cópia de segurança"));
    // CustomizeWindowHint with only the title hint asks for no close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(m_bar);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    setFixedSize(320, 80);
    // The fixed size is set first, so rect() is already 320 by 80 when the window is centred.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void CopyProgress::setPercent(int percent)
{
    m_bar->setValue(percent);
}
