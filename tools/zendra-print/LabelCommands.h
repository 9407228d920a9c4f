#pragma once

#include <QStringList>

namespace core::cli {
struct Help;
}

// "etiquetas" and "cartoes": film labels and member cards into a PDF file.
bool isLabelCommand(const QString &command);
// The command's arguments after its name; the tool's exit status. A wrong
// call answers with the tool's own usage.
int runLabelCommand(const core::cli::Help &help, const QString &command, const QStringList &args);
// Without PASTA or --servidor: the server of the data folder's settings, or
// else the data folder's tables, said on standard output; false, with the
// problem said, when there is none.
bool useDataFolder(QString &directory, QString &server);
// Inside a catch handler: says what failed, as every command of the tool
// does, and gives the exit status.
int reportFailure();
