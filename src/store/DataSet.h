#pragma once

#include "Backend.h"
#include "DataLink.h"
#include "DatasetError.h"
#include "Field.h"
#include "KeyList.h"
#include "ListenerList.h"
#include "RowCache.h"

#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace store {

enum class DataSetState
{
    Inactive,
    Browse,
    Edit,
    Insert
};

// A table or query with one current record, a state and a modified flag.
// Every rule the windows rely on (settling, insert in front of the current
// record, edit, post, delete, abandon, master/detail) lives here.
// Only the ordered keys are held in memory, read as far as they are needed;
// records are fetched on demand.
class DataSet
{
public:
    explicit DataSet(const QString &name);
    virtual ~DataSet();
    DataSet(const DataSet &) = delete;
    DataSet &operator=(const DataSet &) = delete;

    const QString &name() const { return m_name; }

    // Life cycle
    void open();  // DatasetError on failure; the set stays closed
    void close(); // closes without posting: a pending change is lost
    bool active() const { return m_state != DataSetState::Inactive; }
    DataSetState state() const { return m_state; }
    bool isEditing() const
    {
        return m_state == DataSetState::Edit || m_state == DataSetState::Insert;
    }
    bool modified() const { return m_modified; }
    bool readOnly() const;

    // Fields
    const std::vector<std::unique_ptr<Field>> &fields() const { return m_fields; }
    Field *findField(const QString &name) const;
    Field &fieldByName(const QString &name) const; // DatasetError when absent

    // Rows as shown: the stored rows plus a record being inserted. Reads
    // every key not read yet.
    int recordCount() const;
    int recNo() const { return m_recNo; } // 0-based; -1 when empty or closed
    bool isEmpty() const { return !hasRecord(0); }
    // Whether row exists, reading keys only as far as it.
    bool hasRecord(int row, Wait wait = Wait::Bounded) const;
    // The rows known without reading more keys (a grid shows these), and
    // whether they are all there are.
    int loadedRecordCount() const;
    bool allRecordsLoaded() const { return !active() || m_keys.complete(); }
    // Reads the next part of the keys; false when nothing more came.
    bool loadMoreRecords(Wait wait = Wait::Never);
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    // Values of any visible row, for grids and reports. Fetches on demand.
    QVariant rowValue(int row, int fieldIndex) const;
    QString rowDisplayText(int row, int fieldIndex) const;
    // What a grid paints: the display text of a row already read (the
    // current record, or a cached row); nullopt when the row is not read
    // yet. Never reads anything, keys included.
    std::optional<QString> cachedDisplayText(int row, int fieldIndex) const;
    // Reads the rows [first, last] not cached yet, in one statement, for a
    // grid to paint next; never waits on a lock, never reconnects. Rows
    // locked away are shown at the next look that can read them. How many
    // rows it read.
    int prefetch(int first, int last) const;
    // The stored rows in order, only the given fields (by index), as the
    // UTF-8 of their display texts, in one read: for an export that wants
    // the texts alone and leaves the cursor where it is. False when the
    // engine cannot, or a record being edited is not stored yet (walk the
    // rows instead).
    bool readDisplayTexts(const std::vector<int> &fields, const Backend::TextRowSink &sink,
                          int *rows) const;

    // Moves: each settles first.
    void first();
    void prior();
    void next();
    void last();
    void moveBy(int distance);
    void moveTo(int row);
    // Moves to the first record whose field matches; false (no move) when none.
    // `ahead` gives the values the next exact locates will likely ask for (a
    // look-up list following a walk): when the store must be searched, they
    // are searched in the same statement and their records found later
    // without one, until any row changes or the keys are read again.
    bool locate(const QString &fieldName, const QVariant &value, MatchMode mode = MatchMode::Exact,
                const std::function<QVariantList()> &ahead = {});

    // Changes
    void insert(); // a blank record in front of the current one
    void append(); // a blank record after the last one
    void edit();   // on an empty set: insert
    void post();
    void cancel(); // abandon the pending insert or edit
    void deleteRecord();
    void settle(); // post when modified, otherwise abandon; nothing in browse state
    // Whether settling would write something: a changed field, or text typed
    // into a control and not yet written.
    bool hasPendingChange();

    // Other processes' commits. Looks whether the stored rows changed and,
    // if so, reloads the keys, keeping the current record where it still
    // exists. Cheap when nothing changed; looks at most once per 100 ms unless
    // `now`; never waits on a lock; never reloads under a pending change or
    // while paused. True when it reloaded.
    bool refreshIfChanged(bool now = false);
    // True while this set announces a reload of its own (other processes'
    // commits, a new link): what follows it must not write anything.
    bool reloading() const { return m_reloading; }
    // Holds refreshes off while it lives (a report's walk, a print).
    class RefreshPause
    {
    public:
        explicit RefreshPause(DataSet &set) : m_set(set) { ++m_set.m_refreshPauses; }
        ~RefreshPause() { --m_set.m_refreshPauses; }
        RefreshPause(const RefreshPause &) = delete;
        RefreshPause &operator=(const RefreshPause &) = delete;

    private:
        DataSet &m_set;
    };

    // Links
    void addLink(DataLink *link);
    void removeLink(DataLink *link);

    // Master/detail: this set then holds only the rows whose linkField equals
    // the master's masterField, and follows every change of the master's record.
    void setMaster(DataSet *master, const QString &masterField, const QString &linkField);
    DataSet *master() const { return m_master; }

    // For Field.
    QVariant currentValue(int fieldIndex) const;
    void setCurrentValue(int fieldIndex, const QVariant &value);

protected:
    // The subclass makes the engine side; called by open().
    virtual std::unique_ptr<Backend> createBackend() = 0;
    virtual const std::vector<FieldDef> &fieldDefs() const = 0;
    virtual bool fieldsModifiable() const { return true; }
    void buildFields(); // subclasses call it from their constructor
    void reloadKeys();
    void checkActive() const;
    DatasetError error(const QString &text) const { return DatasetError(m_name, text); }
    Backend *backend() const { return m_backend.get(); }
    void notify(DataEvent event, Field *field = nullptr);

private:
    friend class Field;
    void checkWritable() const;
    void settleDetails();
    void beginInsert(int position);
    void setRecNo(int row, bool forceReload = false);
    void loadCurrent(const Row *fallback = nullptr); // fallback: shown when it cannot be read
    void masterRecordChanged();
    void detailsFollow();
    void applyLink();
    Key keyAt(int row) const;
    const Row *rowAt(int row, Wait wait = Wait::Bounded) const;
    Row blankRow() const;
    std::vector<int> changedColumns() const;
    void postInsert();
    void postEdit();
    void rowVanished();          // the current row is gone from the store: reload, then say so
    // Keys changed by `change`, the current record kept where it is (or the
    // row that took its place), announced as this set's own reload.
    void changeKeys(const std::function<void()> &change);
    // Other connections' commits known by the rows they touched: those rows
    // read again, the keys kept. False when they are not known so.
    bool takeTouched();
    int clampRow(int row) const; // the nearest existing row, -1 when none
    int keyIndex(int row) const; // the key's place of a visible row; -1 for the inserted one
    void refreshBeforeMove();
    void storeMasterFirst();
    bool readable(int row) const; // cached, or read at once

    QString m_name;
    std::unique_ptr<Backend> m_backend;
    std::vector<std::unique_ptr<Field>> m_fields;
    mutable KeyList m_keys;
    DataSetState m_state = DataSetState::Inactive;
    bool m_modified = false;
    int m_recNo = -1;
    int m_insertPos = -1; // visible position of the record being inserted
    bool m_bof = true;
    bool m_eof = true;
    Row m_buffer;   // the current record's values
    Row m_original; // the current record as read, before this set changed it

    mutable RowCache m_cache;
    std::optional<std::uint64_t> m_version; // the stored rows' version the keys are from
    std::uint64_t m_mark = 0;                // the backend's changeMark() at that version
    std::chrono::steady_clock::time_point m_lastLook;
    int m_refreshPauses = 0;
    mutable bool m_missedRead = false; // a row could not be read for showing
    bool m_currentStale = false;       // the current row could not be read yet
    std::uint64_t m_shownSession = 0;  // the store's link the current row was read on
    bool m_reloading = false;
    ListenerList<DataLink> m_links;

    DataSet *m_master = nullptr;
    QString m_masterField;
    QString m_linkField;
    QVariant m_linkValue;
    bool m_linkValueSet = false;
    std::vector<DataSet *> m_details;
};

} // namespace store
