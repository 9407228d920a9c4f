#pragma once

namespace store {

class DataSet;
class Field;

// Everything a data set announces to whoever shows it. There is one path:
// DataSet -> DataSource -> DataLink.
enum class DataEvent
{
    ActiveChanged,  // opened or closed
    DataSetChanged, // rows added, removed or refiltered: redraw everything
    RecordMoved,    // another record became current
    RecordChanged,  // a field of the current record changed (field given, or all when null)
    StateChanged,   // browse / edit / insert
    UpdateData,     // write any text typed and not yet stored (may throw)
};

class DataLink
{
public:
    virtual ~DataLink() = default;
    virtual void dataEvent(DataEvent event, Field *field) = 0;
    // Text typed into a control and not yet written to its field.
    virtual bool holdsPendingText() { return false; }
};

} // namespace store
