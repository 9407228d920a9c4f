#pragma once

#include <QStringList>

// "etiquetas" and "cartoes": film labels and member cards into a PDF file.
bool isLabelCommand(const QString &command);
// The command's arguments after its name; the tool's exit status.
int runLabelCommand(const QString &command, const QStringList &args);
// Inside a catch handler: says what failed, as every command of the tool
// does, and gives the exit status.
int reportFailure();
// The usage of both commands, for the tool's own.
extern const char labelUsage[];
