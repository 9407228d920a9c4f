#include "DataSet.h"

#include "CheckedWrite.h"
#include "DatasetError.h"

#include <algorithm>
#include <limits>

namespace store {

namespace {
// What a look that may not wait leaves for later: a lock held elsewhere, or
// a server out of reach or not answering.
bool readLater(const DataError &e)
{
    return e.busy() || dynamic_cast<const LinkError *>(&e) != nullptr;
}
} // namespace

DataSet::DataSet(const QString &name) : m_name(name)
{
}

DataSet::~DataSet()
{
    if (m_master) {
        auto &d = m_master->m_details;
        d.erase(std::remove(d.begin(), d.end(), this), d.end());
    }
    for (DataSet *detail : m_details)
        detail->m_master = nullptr;
}

void DataSet::buildFields()
{
    const auto &defs = fieldDefs();
    m_fields.clear();
    for (std::size_t i = 0; i < defs.size(); ++i)
        m_fields.push_back(std::make_unique<Field>(this, int(i), defs[i]));
    m_buffer = blankRow();
}

Row DataSet::blankRow() const
{
    return Row(int(m_fields.size()));
}

bool DataSet::readOnly() const
{
    return m_backend && m_backend->readOnly();
}

Field *DataSet::findField(const QString &name) const
{
    for (const auto &f : m_fields)
        if (f->fieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

Field &DataSet::fieldByName(const QString &name) const
{
    if (Field *f = findField(name))
        return *f;
    throw error(QString::fromUtf8(msg::fieldNotFound).arg(name));
}

// ---- life cycle -----------------------------------------------------------

void DataSet::open()
{
    if (active())
        return;
    std::unique_ptr<Backend> backend = createBackend();
    m_backend = std::move(backend);
    m_cache.setBackend(m_backend.get());
    try {
        if (m_master) {
            m_linkValue = m_master->recNo() >= 0 && m_master->active()
                              ? m_master->fieldByName(m_masterField).value()
                              : QVariant();
            m_linkValueSet = true;
            applyLink();
        }
        m_version = m_backend->dataVersion();
        m_mark = m_backend->changeMark();
        // The first part of the keys only: the rest is read when asked for.
        reloadKeys();
        m_keys.reach(0, Wait::Bounded);
    } catch (...) {
        m_keys.reset(nullptr);
        m_cache.setBackend(nullptr);
        m_backend.reset();
        throw;
    }
    m_state = DataSetState::Browse;
    m_modified = false;
    m_insertPos = -1;
    m_recNo = m_keys.size() == 0 ? -1 : 0;
    m_bof = true;
    m_eof = m_recNo < 0;
    loadCurrent();
    notify(DataEvent::ActiveChanged);
    detailsFollow();
}

void DataSet::close()
{
    if (!active())
        return;
    m_state = DataSetState::Inactive;
    m_modified = false;
    m_insertPos = -1;
    m_keys.clear();
    m_keys.reset(nullptr);
    m_cache.clear();
    m_cache.setBackend(nullptr);
    m_recNo = -1;
    m_bof = m_eof = true;
    m_buffer = m_original = blankRow();
    m_backend.reset();
    m_version.reset();
    m_linkValueSet = false;
    notify(DataEvent::ActiveChanged);
    detailsFollow();
}

void DataSet::checkActive() const
{
    if (!active())
        throw error(QString::fromUtf8(msg::closedDataset));
}

void DataSet::checkWritable() const
{
    if (readOnly() || !fieldsModifiable())
        throw error(QString::fromUtf8(msg::readOnlyDataset));
}

void DataSet::reloadKeys()
{
    m_keys.reset(m_backend.get());
    m_cache.clear();
}

// ---- rows -------------------------------------------------------------------

int DataSet::recordCount() const
{
    if (!active())
        return 0;
    m_keys.readAll(Wait::Bounded);
    return loadedRecordCount();
}

bool DataSet::readDisplayTexts(const std::vector<int> &fields, const Backend::TextRowSink &sink,
                               int *rows) const
{
    checkActive();
    return !isEditing() && m_backend->readDisplayTexts(fields, sink, rows);
}

int DataSet::loadedRecordCount() const
{
    if (!active())
        return 0;
    return m_keys.size() + (m_state == DataSetState::Insert ? 1 : 0);
}

int DataSet::keyIndex(int row) const
{
    if (m_state == DataSetState::Insert) {
        if (row == m_insertPos)
            return -1;
        if (row > m_insertPos)
            --row;
    }
    return row;
}

bool DataSet::hasRecord(int row, Wait wait) const
{
    if (!active() || row < 0)
        return false;
    if (m_state == DataSetState::Insert && row == m_insertPos)
        return true;
    return m_keys.reach(keyIndex(row), wait);
}

bool DataSet::loadMoreRecords(Wait wait)
{
    return active() && m_keys.readMore(wait);
}

int DataSet::clampRow(int row) const
{
    row = std::max(row, 0);
    if (hasRecord(row))
        return row;
    return loadedRecordCount() - 1; // every key is read by now
}

Key DataSet::keyAt(int row) const
{
    // Only among the keys read: callers read as far as they go first.
    const int index = keyIndex(row);
    return (index >= 0 && index < m_keys.size()) ? m_keys.at(index) : -1;
}

const Row *DataSet::rowAt(int row, Wait wait) const
{
    if (!hasRecord(row, wait))
        return nullptr;
    // Keys a little beyond the row, so that reading ahead is not cut short;
    // without them the row is read alone.
    try {
        hasRecord(row + m_cache.readAhead() - 1, wait);
    } catch (const DataError &e) {
        if (!readLater(e))
            throw;
    }
    return m_cache.at(
        row, loadedRecordCount(), [this](int r) { return keyAt(r); }, m_keys.sorted(), wait);
}

QVariant DataSet::rowValue(int row, int fieldIndex) const
{
    if (!active() || fieldIndex < 0 || fieldIndex >= int(m_fields.size()))
        return QVariant();
    if (row == m_recNo)
        return m_buffer.value(fieldIndex);
    // What is cached, or what can be read at once. A row locked away shows
    // blank until the lock goes.
    try {
        const Row *r = rowAt(row, Wait::Never);
        return r ? r->value(fieldIndex) : QVariant();
    } catch (const DataError &e) {
        if (!readLater(e))
            throw;
        m_missedRead = true;
        return QVariant();
    }
}

std::optional<QString> DataSet::cachedDisplayText(int row, int fieldIndex) const
{
    if (!active() || fieldIndex < 0 || fieldIndex >= int(m_fields.size()))
        return QString();
    QVariant value;
    if (row == m_recNo) {
        value = m_buffer.value(fieldIndex);
    } else if (const Key key = keyAt(row); key >= 0) {
        const Row *r = m_cache.peek(key);
        if (!r)
            return std::nullopt;
        value = r->value(fieldIndex);
    }
    return Field::displayText(m_fields[std::size_t(fieldIndex)]->type(), value);
}

int DataSet::prefetch(int first, int last) const
{
    if (!active())
        return 0;
    try {
        // Only the rows counted so far: a grid shows no others.
        return m_cache.fill(
            first, std::min(last, loadedRecordCount() - 1), [this](int r) { return keyAt(r); },
            m_keys.sorted(), Wait::Never);
    } catch (const DataError &e) {
        if (!readLater(e))
            throw;
        m_missedRead = true;
        return 0;
    }
}

QString DataSet::rowDisplayText(int row, int fieldIndex) const
{
    if (fieldIndex < 0 || fieldIndex >= int(m_fields.size()))
        return QString();
    return Field::displayText(m_fields[std::size_t(fieldIndex)]->type(), rowValue(row, fieldIndex));
}

void DataSet::loadCurrent(const Row *fallback)
{
    // A move never waits on another process's lock: a row locked away shows
    // what is cached (or blank) until the next look reads it; edit reads it
    // afresh before anything is based on it.
    m_buffer = blankRow();
    m_currentStale = false;
    if (m_backend)
        m_shownSession = m_backend->session();
    if (m_recNo >= 0 && m_state != DataSetState::Insert) {
        try {
            if (const Row *r = rowAt(m_recNo, Wait::Never))
                m_buffer = *r;
        } catch (const DataError &e) {
            if (!readLater(e))
                throw;
            m_currentStale = true;
            if (const Row *r = m_cache.peek(keyAt(m_recNo)))
                m_buffer = *r;
            else if (fallback)
                m_buffer = *fallback;
        }
    }
    m_original = m_buffer;
}

QVariant DataSet::currentValue(int fieldIndex) const
{
    if (!active() || m_recNo < 0)
        return QVariant();
    return m_buffer.value(fieldIndex);
}

void DataSet::setCurrentValue(int fieldIndex, const QVariant &value)
{
    checkActive();
    Field &field = *m_fields.at(std::size_t(fieldIndex));
    if (!isEditing())
        throw error(QString::fromUtf8(msg::notEditing));
    if (!field.canModify())
        throw FieldError(QString::fromUtf8(msg::fieldReadOnly).arg(field.fieldName()));
    QVariant stored;
    if (!value.isNull()) {
        switch (field.type()) {
        case FieldType::AutoInc:
        case FieldType::Integer:
            stored = QVariant::fromValue<qint64>(value.toLongLong());
            break;
        case FieldType::Date:
            if (value.toDate().isValid())
                stored = value.toDate();
            break;
        case FieldType::Text: {
            const QString t = cutToSize(value.toString(), field.size());
            if (!t.isEmpty())
                stored = t;
            break;
        }
        }
    }
    m_buffer[fieldIndex] = stored;
    m_modified = true;
    notify(DataEvent::RecordChanged, &field);
}

// ---- other processes' commits -------------------------------------------------

bool DataSet::refreshIfChanged(bool now)
{
    using namespace std::chrono;
    if (!active() || isEditing() || m_refreshPauses > 0)
        return false;
    for (const DataSet *detail : m_details)
        if (detail->isEditing())
            return false; // a reload here would settle the detail's pending change
    const auto time = steady_clock::now();
    if (!now && time - m_lastLook < milliseconds(100))
        return false;
    m_lastLook = time;
    const std::optional<std::uint64_t> version = m_backend->dataVersion();
    if (!version)
        return false; // locked right now: the next look will tell
    if (m_version && *version == *m_version) {
        if (m_currentStale) {
            loadCurrent();
            if (!m_currentStale)
                notify(DataEvent::RecordChanged);
        }
        if (m_missedRead) {
            m_missedRead = false;
            notify(DataEvent::DataSetChanged); // rows left blank under a lock: show them now
        }
        return false;
    }
    const std::uint64_t mark = m_backend->changeMark(); // before the keys below
    try {
        if (takeTouched()) {
            m_version = version;
            m_missedRead = false;
            return true;
        }
    } catch (const DataError &e) {
        if (!readLater(e))
            throw;
        return false;
    }
    // Read again as far as the current record; the rest when asked for.
    KeyList keys;
    keys.reset(m_backend.get());
    try {
        const Key current = keyAt(m_recNo);
        if (current >= 0)
            keys.reachKey(current, Wait::Never);
        keys.reach(std::max(m_recNo, 0), Wait::Never);
    } catch (const DataError &e) {
        if (!readLater(e))
            throw;
        return false;
    }
    m_version = version;
    m_mark = mark;
    m_missedRead = false;
    changeKeys([&] {
        m_keys = std::move(keys);
        m_cache.clear();
    });
    return true;
}

bool DataSet::takeTouched()
{
    // A few rows read one by one beat the keys read again up to the current
    // record (a million of them at the end of a large table).
    constexpr std::size_t mostRows = 64;
    if (!m_backend->keysAscending() || !m_keys.sorted())
        return false;
    std::uint64_t mark = m_mark;
    const std::optional<std::vector<Key>> touched = m_backend->changedSince(mark);
    if (!touched || touched->size() > mostRows)
        return false;
    std::vector<std::pair<Key, std::optional<Row>>> rows;
    for (Key key : *touched)
        rows.emplace_back(key, m_backend->fetch(key, Wait::Never));
    m_mark = mark;
    changeKeys([&] {
        for (auto &[key, row] : rows) {
            m_cache.drop(key);
            m_keys.place(key, row.has_value());
            if (row)
                m_cache.put(key, std::move(*row));
        }
    });
    return true;
}

void DataSet::changeKeys(const std::function<void()> &change)
{
    // Announced as a reload of this set's own: nothing that follows may write.
    m_reloading = true;
    const struct Done
    {
        bool &flag;
        ~Done() { flag = false; }
    } done{m_reloading};
    const Key current = keyAt(m_recNo);
    const int at = m_recNo;
    change();
    int row = -1;
    if (current >= 0) {
        row = m_keys.find(current);
        if (row < 0)
            row = m_keys.sorted() ? m_keys.lowerBound(current) : at; // the row that took its place
    }
    m_recNo = clampRow(row);
    if (m_recNo < 0)
        m_bof = m_eof = true;
    loadCurrent();
    notify(DataEvent::DataSetChanged);
    detailsFollow();
}

void DataSet::refreshBeforeMove()
{
    refreshIfChanged();
    for (DataSet *detail : m_details)
        detail->refreshIfChanged();
}

// ---- moves ------------------------------------------------------------------

void DataSet::setRecNo(int row, bool forceReload)
{
    row = clampRow(row);
    if (row == m_recNo && !forceReload)
        return;
    m_recNo = row;
    loadCurrent();
    notify(DataEvent::RecordMoved);
    detailsFollow();
}

void DataSet::first()
{
    checkActive();
    settleDetails();
    settle();
    refreshBeforeMove();
    m_bof = true;
    m_eof = isEmpty();
    setRecNo(0);
}

void DataSet::last()
{
    checkActive();
    settleDetails();
    settle();
    refreshBeforeMove();
    m_eof = true;
    m_bof = isEmpty();
    setRecNo(recordCount() - 1);
}

void DataSet::next()
{
    moveBy(1);
}

void DataSet::prior()
{
    moveBy(-1);
}

void DataSet::moveBy(int distance)
{
    checkActive();
    settleDetails();
    settle();
    refreshBeforeMove();
    // Keys are read only as far as the move goes.
    const long target = long(m_recNo) + distance;
    const bool empty = !hasRecord(0);
    const int row = int(std::clamp<long>(target, 0, std::numeric_limits<int>::max()));
    m_bof = empty || target < 0;
    m_eof = empty || (target >= 0 && (target > row || !hasRecord(row)));
    if (distance != 0)
        setRecNo(row);
}

void DataSet::moveTo(int row)
{
    checkActive();
    settleDetails();
    // The row is counted among the rows shown now; settling may add or remove
    // the record being inserted, so follow the target by its key.
    hasRecord(row);
    const Key target = keyAt(row);
    const bool toRecordBeingInserted = m_state == DataSetState::Insert && row == m_insertPos;
    settle();
    if (toRecordBeingInserted)
        return; // settling left it current where it went (or on the record before it)
    refreshBeforeMove();
    int index = row;
    if (target >= 0) {
        m_keys.reachKey(target, Wait::Bounded);
        if (const int found = m_keys.find(target); found >= 0)
            index = found;
    }
    m_bof = m_eof = isEmpty();
    setRecNo(index);
}

bool DataSet::locate(const QString &fieldName, const QVariant &value, MatchMode mode,
                     const std::function<QVariantList()> &ahead)
{
    checkActive();
    Field &field = fieldByName(fieldName);
    settleDetails();
    settle();
    refreshBeforeMove();
    auto position = [&](Key key) {
        m_keys.reachKey(key, Wait::Bounded);
        return m_keys.find(key);
    };
    const bool remembered = mode == MatchMode::Exact && value.typeId() == QMetaType::QString;
    if (remembered) {
        // Found since the rows were last read: no search while it can be read.
        if (const std::optional<Key> key = m_cache.found(field.index(), value.toString())) {
            const int at = position(*key);
            if (at >= 0 && readable(at)) {
                m_bof = m_eof = false;
                setRecNo(at);
                return true;
            }
        }
    }
    std::optional<Key> key;
    if (remembered && ahead) {
        QVariantList values = ahead();
        values.append(value); // last: the ones ahead keep their order
        const std::vector<std::optional<Key>> keys = m_backend->findEach(field.index(), values);
        for (int i = 0; i + 1 < values.size(); ++i)
            if (keys[std::size_t(i)] && values[i].typeId() == QMetaType::QString)
                m_cache.noteFound(field.index(), values[i].toString(), *keys[std::size_t(i)]);
        key = keys.back();
    } else {
        key = m_backend->findFirst(field.index(), value, mode);
    }
    if (!key)
        return false;
    int at = position(*key);
    if (at < 0 && refreshIfChanged(true))
        at = position(*key); // a row stored since the last look
    if (at < 0)
        return false;
    if (remembered)
        m_cache.noteFound(field.index(), value.toString(), *key);
    m_bof = m_eof = false;
    setRecNo(at);
    return true;
}

bool DataSet::readable(int row) const
{
    try {
        return rowAt(row, Wait::Never) != nullptr;
    } catch (const DataError &e) {
        if (!readLater(e))
            throw;
        return false;
    }
}

// ---- changes ----------------------------------------------------------------

void DataSet::beginInsert(int position)
{
    m_insertPos = position;
    m_state = DataSetState::Insert;
    m_modified = false;
    m_recNo = position;
    m_bof = m_eof = false;
    m_buffer = blankRow();
    if (m_master) {
        // The link value is copied in without marking the record modified.
        if (Field *link = findField(m_linkField))
            m_buffer[link->index()] = m_linkValue;
    }
    notify(DataEvent::DataSetChanged);
    notify(DataEvent::StateChanged);
    detailsFollow();
}

void DataSet::insert()
{
    checkActive();
    settleDetails();
    settle();
    refreshBeforeMove();
    checkWritable();
    storeMasterFirst();
    beginInsert(std::max(m_recNo, 0));
}

void DataSet::append()
{
    checkActive();
    settleDetails();
    settle();
    refreshBeforeMove();
    checkWritable();
    storeMasterFirst();
    m_keys.readAll(Wait::Bounded);
    beginInsert(m_keys.size());
}

void DataSet::storeMasterFirst()
{
    // A detail row needs its master's key: a master not stored yet is stored
    // first (on an empty master, a new record holding only its number).
    if (!m_master)
        return;
    m_master->checkActive();
    if (m_master->m_currentStale && m_master->m_state == DataSetState::Browse) {
        // The master's record was locked away when it became current: its key
        // is read now, waiting as a write does.
        const Key key = m_master->keyAt(m_master->m_recNo);
        if (std::optional<Row> row = m_master->m_backend->fetch(key, Wait::Bounded)) {
            m_master->m_cache.put(key, *row);
            m_master->m_buffer = m_master->m_original = std::move(*row);
            m_master->m_currentStale = false;
            m_master->notify(DataEvent::RecordChanged);
            m_master->detailsFollow();
        }
    }
    if (m_master->m_state == DataSetState::Insert) {
        m_master->post();
    } else if (m_master->recNo() < 0) {
        m_master->insert();
        m_master->post();
    }
}

void DataSet::edit()
{
    checkActive();
    if (isEditing())
        return;
    settleDetails();
    if (!m_keys.reach(0, Wait::Bounded)) {
        insert();
        return;
    }
    checkWritable();
    // The edit is based on the row as stored now. While another counter's
    // lock keeps it from being read, or the server cannot be reached, on the
    // row as shown, so that typing goes on (the post checks it against the
    // stored row all the same). A row read on a link made again since what
    // is shown was read: on what the operator saw too, and the post's check
    // finds what another counter changed meanwhile.
    const Key key = keyAt(m_recNo);
    const std::uint64_t shownSession = m_shownSession;
    const Row shown = m_buffer;
    std::optional<Row> stored;
    bool read = false, asShown = false;
    auto linkFailed = [&](const LinkError &e) {
        m_backend->report(QString::fromUtf8(msg::editWithoutLink).arg(e.message()));
        asShown = true;
    };
    if (!m_currentStale) {
        try {
            stored = m_backend->fetch(key, Wait::Never);
            read = true;
        } catch (const LinkError &e) {
            linkFailed(e);
        } catch (const DataError &e) {
            asShown = e.busy();
        }
    }
    if (!asShown) {
        m_cache.drop(key);
        if (!read) {
            try {
                stored = m_backend->fetch(key, Wait::Bounded);
            } catch (const LinkError &e) {
                if (m_currentStale)
                    throw;
                linkFailed(e);
                stored = shown;
            }
        }
        if (!stored)
            rowVanished();
        if (!asShown)
            m_cache.put(key, *stored);
    }
    if (asShown || (m_backend->session() != shownSession && !m_currentStale))
        m_buffer = m_original = shown;
    else
        m_buffer = m_original = std::move(*stored);
    m_shownSession = m_backend->session();
    m_currentStale = false;
    m_state = DataSetState::Edit;
    m_modified = false;
    notify(DataEvent::StateChanged);
    notify(DataEvent::RecordChanged);
}

void DataSet::post()
{
    checkActive();
    settleDetails();
    if (!isEditing())
        throw error(QString::fromUtf8(msg::notEditing));
    notify(DataEvent::UpdateData);
    if (m_state == DataSetState::Insert)
        postInsert();
    else
        postEdit();
    notify(DataEvent::StateChanged);
    detailsFollow();
}

std::vector<int> DataSet::changedColumns() const
{
    std::vector<int> changed;
    for (int i = 0; i < m_buffer.size(); ++i) {
        if (!sameValue(m_buffer[i], m_original.value(i)))
            changed.push_back(i);
    }
    return changed;
}

void DataSet::postInsert()
{
    // The new row takes its place among every key: read them before writing,
    // so that nothing read afterwards can fail a stored row.
    m_keys.readAll(Wait::Bounded);
    const WriteResult result = m_backend->insert(m_buffer);
    if (result.status == WriteResult::Status::Missing) {
        // The master row went meanwhile: the row cannot be stored anywhere.
        cancel();
        if (m_master)
            m_master->refreshIfChanged(true);
        throw error(QString::fromUtf8(msg::masterMissing));
    }
    const Key key = result.key;
    const int index = m_keys.lowerBound(key);
    m_keys.insert(index, key);
    m_state = DataSetState::Browse;
    m_modified = false;
    m_insertPos = -1;
    m_recNo = index;
    m_cache.drop(key);
    // What was just written, should the row be locked away right now: the
    // detail rows take their link from it.
    Row written = m_buffer;
    for (const auto &f : m_fields)
        if (f->type() == FieldType::AutoInc)
            written[f->index()] = QVariant::fromValue<qint64>(key);
    loadCurrent(&written);
    notify(DataEvent::DataSetChanged);
}

void DataSet::postEdit()
{
    const Key key = keyAt(m_recNo);
    const WriteResult result = m_backend->update(key, m_original, m_buffer, changedColumns());
    switch (result.status) {
    case WriteResult::Status::Missing:
        rowVanished();
        break; // not reached
    case WriteResult::Status::Conflict: {
        // Stay in edit, now based on the stored row with this set's own
        // changes on top: the next post writes knowingly.
        const std::vector<int> mine = changedColumns();
        Row rebased = result.stored;
        for (int c : mine)
            rebased[c] = m_buffer[c];
        m_original = result.stored;
        m_buffer = rebased;
        m_cache.put(key, result.stored);
        notify(DataEvent::RecordChanged);
        const int c = result.conflicts.front();
        const Field &field = *m_fields[std::size_t(c)];
        throw error(
            QString::fromUtf8(msg::rowConflict)
                .arg(field.fieldName(), Field::displayText(field.type(), result.stored.value(c))));
    }
    case WriteResult::Status::Written:
        break;
    }
    m_state = DataSetState::Browse;
    m_modified = false;
    m_cache.drop(key);
    const Row written = m_buffer;
    loadCurrent(&written);
    notify(DataEvent::RecordChanged);
}

void DataSet::rowVanished()
{
    const bool wasEditing = isEditing();
    const Key gone = keyAt(m_recNo);
    const int at = m_recNo;
    m_state = DataSetState::Browse;
    m_modified = false;
    m_insertPos = -1;
    reloadKeys();
    m_keys.reachKey(gone, Wait::Bounded);
    const int row = m_keys.sorted() ? m_keys.lowerBound(gone) : at;
    m_recNo = clampRow(row);
    m_bof = m_recNo <= 0;
    m_eof = m_recNo < 0;
    loadCurrent();
    notify(DataEvent::DataSetChanged);
    if (wasEditing)
        notify(DataEvent::StateChanged);
    detailsFollow();
    throw error(QString::fromUtf8(msg::rowDeleted));
}

void DataSet::cancel()
{
    checkActive();
    settleDetails();
    if (m_state == DataSetState::Insert) {
        m_state = DataSetState::Browse;
        m_modified = false;
        m_insertPos = -1;
        m_recNo = clampRow(m_recNo);
        loadCurrent();
        notify(DataEvent::DataSetChanged);
        notify(DataEvent::StateChanged);
        detailsFollow();
    } else if (m_state == DataSetState::Edit) {
        m_state = DataSetState::Browse;
        m_modified = false;
        m_cache.drop(keyAt(m_recNo));
        loadCurrent();
        notify(DataEvent::RecordChanged);
        notify(DataEvent::StateChanged);
    }
}

void DataSet::deleteRecord()
{
    checkActive();
    settleDetails();
    if (m_state == DataSetState::Insert) {
        cancel();
        return;
    }
    if (!m_keys.reach(0, Wait::Bounded))
        throw error(QString::fromUtf8(msg::emptyDataset));
    checkWritable();
    const Key key = keyAt(m_recNo);
    if (m_backend->remove(key).status == WriteResult::Status::Missing)
        rowVanished();
    m_cache.drop(key);
    m_keys.erase(m_recNo);
    const bool wasEditing = m_state == DataSetState::Edit;
    m_state = DataSetState::Browse;
    m_modified = false;
    m_recNo = clampRow(m_recNo);
    loadCurrent();
    notify(DataEvent::DataSetChanged);
    if (wasEditing)
        notify(DataEvent::StateChanged);
    detailsFollow();
}

void DataSet::settle()
{
    if (!isEditing())
        return;
    notify(DataEvent::UpdateData);
    if (m_modified)
        post();
    else
        cancel();
}

bool DataSet::hasPendingChange()
{
    if (!isEditing())
        return false;
    bool pending = m_modified;
    m_links.forEach([&](DataLink *link) { pending = pending || link->holdsPendingText(); });
    return pending;
}

// ---- links ------------------------------------------------------------------

void DataSet::addLink(DataLink *link)
{
    m_links.add(link);
}

void DataSet::removeLink(DataLink *link)
{
    m_links.remove(link);
}

void DataSet::notify(DataEvent event, Field *field)
{
    m_links.forEach([&](DataLink *link) { link->dataEvent(event, field); });
}

void DataSet::setMaster(DataSet *master, const QString &masterField, const QString &linkField)
{
    if (m_master) {
        auto &d = m_master->m_details;
        d.erase(std::remove(d.begin(), d.end(), this), d.end());
    }
    m_master = master;
    m_masterField = masterField;
    m_linkField = linkField;
    if (m_master)
        m_master->m_details.push_back(this);
}

void DataSet::applyLink()
{
    const Field *link = findField(m_linkField);
    const Field *masterField = m_master ? m_master->findField(m_masterField) : nullptr;
    if (!link || !m_backend)
        throw error(QString::fromUtf8(msg::fieldNotFound).arg(m_linkField));
    m_backend->setLink(link->index(), m_linkValue, m_master ? m_master->m_backend.get() : nullptr,
                       masterField ? masterField->index() : -1);
}

void DataSet::settleDetails()
{
    for (DataSet *detail : m_details)
        if (detail->active())
            detail->settle();
}

void DataSet::detailsFollow()
{
    for (DataSet *detail : m_details)
        detail->masterRecordChanged();
}

void DataSet::masterRecordChanged()
{
    if (!active())
        return;
    settle();
    const QVariant value = m_master && m_master->active() && m_master->recNo() >= 0
                               ? m_master->fieldByName(m_masterField).value()
                               : QVariant();
    if (m_linkValueSet && value == m_linkValue) {
        applyLink(); // the master may have a new backend since
        return;
    }
    m_linkValue = value;
    m_linkValueSet = true;
    applyLink();
    try {
        m_version = m_backend->dataVersion();
        m_mark = m_backend->changeMark();
        reloadKeys();
        m_keys.reach(0, Wait::Never);
    } catch (const DataError &e) {
        if (!readLater(e))
            throw;
        m_keys.clear(); // locked away: the next look loads them
        m_version.reset();
    }
    m_cache.clear();
    m_recNo = m_keys.size() == 0 ? -1 : 0;
    m_bof = true;
    m_eof = m_recNo < 0;
    loadCurrent();
    notify(DataEvent::DataSetChanged);
    detailsFollow();
}

} // namespace store
