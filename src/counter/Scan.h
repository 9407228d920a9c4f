#pragma once

#include <QString>

namespace counter {

// What one reading of the scan box is. Labels carry a letter so that no
// scan is mistaken: "S123" is member 123's card, "F45" film 45's label.
struct Scan
{
    enum class Kind
    {
        Member, // a member card: code
        Film,   // a film label: code
        Cpf,    // eleven digits, or "000.000.000-00": text as stored
        Number, // other digits: a member's code first, a film's after
        Name,   // starts with a letter: the start of a member's name
        Nothing,
        Unknown,
    };
    Kind kind = Kind::Nothing;
    qint64 code = 0;
    QString text;
};

Scan readScan(const QString &typed);

} // namespace counter
