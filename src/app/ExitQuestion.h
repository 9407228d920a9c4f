#pragma once

#include <QString>

class TDTModulo;

// Before the program ends: when any data set holds a change not yet stored
// (or text typed and not yet written), asks once whether to store it. Yes
// settles each data set, and a refusal is shown and keeps the program open;
// No ends without storing; Cancel stays. True when the program may end.
bool settleBeforeExit(TDTModulo *module);

// The question asked, naming each data set with a pending change in words;
// empty when nothing is pending.
QString exitQuestionText(TDTModulo &module);
