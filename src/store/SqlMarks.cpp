/*
 * Rewrites the marks in one left-to-right pass, copying quoted spans whole.
 */
#include "SqlMarks.h"

namespace store {

QString numberMarks(const QString &sql, QStringView prefix, int first)
{
    QString out;
    out.reserve(sql.size() + 16);
    int mark = first;
    for (qsizetype i = 0; i < sql.size();) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A doubled quote ends one span and starts the next, so 'a''?' keeps its ?; an
            // unclosed quote copies the rest.
            qsizetype j = sql.indexOf(c, i + 1);
            j = j < 0 ? sql.size() : j + 1;
            out += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('?')) {
            out += prefix;
            out += QString::number(mark++);
            ++i;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

} // namespace store
