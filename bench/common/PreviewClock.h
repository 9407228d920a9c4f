#pragma once

// For benchmarks that link the preview (zendra_preview).

#include "preview/PreviewWindow.h"
#include "preview/ReportPreview.h"
#include "store/DataSet.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <functional>

// Seconds from opening the report's preview until its whole build has
// finished, one record per turn of the event loop. `built` runs then, before
// the preview is closed and deleted.
inline double wholePreview(printing::Report &report,
                           const std::function<void(printing::PreviewWindow &)> &built = {})
{
    QElapsedTimer clock;
    clock.start();
    printing::PreviewWindow *w = printing::ReportPreview::of(report).openPreview();
    QEventLoop loop;
    QObject::connect(w, &printing::PreviewWindow::buildFinished, &loop, &QEventLoop::quit);
    loop.exec();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    if (built)
        built(*w);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return seconds;
}

// The whole preview's baseline: seconds to walk `set` from its first record
// to its end, one record per turn of the event loop, doing nothing else.
inline double oneRecordPerTurn(store::DataSet &set)
{
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer turn;
    turn.setInterval(0);
    QObject::connect(&turn, &QTimer::timeout, &loop, [&] {
        set.next();
        if (set.eof())
            loop.quit();
    });
    set.first();
    turn.start();
    loop.exec();
    return double(clock.nsecsElapsed()) / 1e9;
}
