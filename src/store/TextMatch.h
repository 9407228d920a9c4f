#pragma once

#include <QString>

namespace store {

// Text folded for "begins with" searches: case folded and, when asked,
// without accents ("Ação" and "acao" fold alike).
QString foldForMatch(const QString &text, bool ignoreAccents);

} // namespace store
