#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace ui {

// The desk services the main and about windows ask for: the only place that
// knows how this desktop starts a calculator, opens an address or shows help.
// Every request is fire-and-forget; failures are ignored as the callers want.
namespace desk {

// Calculators looked for on the PATH, first found wins.
QStringList calculatorCandidates();
// The program startCalculator would start, empty when none is found.
QString findCalculator();
// Starts the calculator without a shell and without waiting.
void startCalculator();

// "mailto:" followed by the address.
void openMail(const QString &address);
// A web address as typed by people ("www.example.com" opens over http).
void openWebAddress(const QString &address);

// Opens the help file (a bare name such as "HelpZendraII.hlp", found beside
// the executable) at its contents page, in our help viewer owned by owner.
void showHelpContents(const QString &helpFile, QWidget *owner);
// Where the help file's contents page is, empty when it is not shipped.
QString helpContentsPath(const QString &helpFile);

} // namespace desk

} // namespace ui
