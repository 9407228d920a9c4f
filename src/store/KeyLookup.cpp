/*
 * Positions a list on the record matching the current field value of another data set, and reads
 * neighbouring values ahead when the rows are being walked. follow() remembers the last row it
 * searched for, so the previous call decides whether one value or a batch is offered to locate().
 */
#include "KeyLookup.h"

#include "DataSet.h"
#include "Field.h"

namespace store {

bool KeyLookup::follow(DataSet *source, Field *field, DataSet *list, const QString &keyField)
{
    if (!source || !source->active() || source->recNo() < 0 || !field || !list || !list->active() ||
        keyField.isEmpty())
        return false;
    // A reload moves nothing that holds a pending change: moving would
    // settle it, and only the operator's own post or move may write.
    if (source->reloading() && list->isEditing())
        return false;
    const QVariant key = field->value();
    if (key.isNull() || key.toString().isEmpty())
        return false;
    const int row = source->recNo();
    // Only a step to a neighbouring row counts as walking: after row 5, row 6 gives 1, row 4 gives
    // -1, and row 9 gives 0, so nothing is read ahead.
    const int step = row == m_lookedUpRow + 1 ? 1 : (row == m_lookedUpRow - 1 ? -1 : 0);
    m_lookedUpRow = row;
    auto ahead = [source, field, row, step] {
        QVariantList values;
        values.reserve(step != 0 ? lookAhead + 1 : 1); // and the one asked for
        for (int i = 1; step != 0 && i < lookAhead && row + step * i >= 0; ++i) {
            const QVariant value = source->rowValue(row + step * i, field->index());
            if (!value.isNull())
                values << value;
        }
        return values;
    };
    return list->locate(keyField, key, MatchMode::Exact, ahead);
}

bool KeyLookup::asksAgain(DataEvent event, const Field *changed, const Field *bound)
{
    switch (event) {
    case DataEvent::ActiveChanged:
    case DataEvent::DataSetChanged:
    case DataEvent::RecordMoved:
        return true;
    case DataEvent::RecordChanged:
        // A null `changed` names no field, so it counts as touching `bound`.
        return !changed || changed == bound;
    case DataEvent::StateChanged:
    case DataEvent::UpdateData:
        break;
    }
    return false;
}

} // namespace store
