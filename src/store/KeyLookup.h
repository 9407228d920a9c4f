#pragma once

#include "DataLink.h"

#include <QString>

namespace store {

class DataSet;
class Field;

// Keeps a list data set on the first record whose key field holds the value
// of a field of another data set's current record: what a look-up list does
// on every move of the record it shows, whether or not it is on screen.
// Walked a record at a time, the values of the records ahead are searched
// with the one asked for.
class KeyLookup
{
public:
    // Records of the data set read ahead while it is walked.
    static constexpr int lookAhead = 64;

    // Moves `list` to the record named by `field` of `source`'s current
    // record. False, leaving `list` where it is, when the value is blank or
    // no record holds it, or either set is closed. Throws on data-set errors.
    bool follow(DataSet *source, Field *field, DataSet *list, const QString &keyField);

    // Whether an announcement of the data set showing `bound` asks for the
    // look-up again: a move, a reload, or a change of that field.
    static bool asksAgain(DataEvent event, const Field *changed, const Field *bound);

private:
    int m_lookedUpRow = -2; // the source's record looked up last
};

} // namespace store
