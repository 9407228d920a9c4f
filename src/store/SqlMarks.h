#pragma once

#include <QString>
#include <QStringView>

namespace store {

// The program writes its statements once for both engines: every table and
// column name quoted as it is spelt ("TblAlug"."Socio", which both take), and
// each value as a ? mark. An engine numbers the marks in its own form,
// `prefix` followed by the value's position counted from `first`; text inside
// '...' literals and "..." names is copied as it stands.
QString numberMarks(const QString &sql, QStringView prefix, int first = 1);

} // namespace store
