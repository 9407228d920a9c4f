#pragma once

#include <QApplication>
#include <QString>

namespace core {
struct Settings;
}

// The application object: any failure escaping an event handler still goes
// to the standard error box instead of ending the program.
class ZendraApplication : public QApplication
{
public:
    ZendraApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// "Zendra II - controle de vídeo locadora - Por <signature> <web address>".
QString applicationTitleFor(const core::Settings &settings);

struct StartupOptions
{
    QString settingsFile;     // empty: the data folder's "ZendraII.ini" (core/DataFolder.h)
    QString programDirectory; // empty: the data folder's tables
};

// Creates everything in its order, runs the operator check and, when it is
// accepted, the main window until it closes; then destroys everything, most
// recently created first. Returns the exit code.
int runZendra(const StartupOptions &options = {});
