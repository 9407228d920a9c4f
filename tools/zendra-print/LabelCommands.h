#pragma once

#include <QStringList>

// "etiquetas" and "cartoes": film labels and member cards into a PDF file.
bool isLabelCommand(const QString &command);
// The command's arguments after its name; the tool's exit status.
int runLabelCommand(const QString &command, const QStringList &args);
// The usage of both commands, for the tool's own.
extern const char labelUsage[];
