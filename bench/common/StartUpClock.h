#pragma once

// For benchmarks that link the program's start-up (zendra_app).

#include "app/Startup.h"
#include "app/UnitSenha.h"
#include "core/OperatorCode.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <functional>

// Seconds from the start of start-up until the operator check shows. `shown`
// runs then (still inside the check); the check is refused afterwards, and
// start-up returns once everything it made is gone.
inline double startUpToOperatorCheck(const QString &dir, const QString &ini,
                                     const std::function<void()> &shown = {})
{
    StartupOptions options;
    options.programDirectory = dir;
    options.settingsFile = ini;
    QElapsedTimer clock;
    double seconds = 0;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!FrmSenha || !FrmSenha->isVisible())
            return;
        seconds = clock.nsecsElapsed() / 1e9;
        poll.stop();
        if (shown)
            shown();
        FrmSenha->BitBtn2->click();
    });
    poll.start();
    clock.start();
    runZendra(options);
    return seconds;
}

// A settings file for timed start-ups: operator code "X", copies due at
// every start-up or never.
inline void writeStartUpSettings(const QString &ini, bool copyDue)
{
    QFile file(ini);
    file.open(QIODevice::WriteOnly);
    file.write(
        "[Zendra]\nOperatorCodeHash=" + core::operatorCode::hash(QStringLiteral("X")).toLatin1() +
        "\n[Copias]\nIntervalo=" + (copyDue ? "1" : "0") + "\n");
}
