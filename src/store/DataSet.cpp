#include "DataSet.h"

#include "DatasetError.h"

#include <algorithm>

namespace store {

namespace {
constexpr std::size_t cacheCapacity = 256;
constexpr int readAhead = 64;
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
    throw error(QString::fromLatin1(msg::fieldNotFound).arg(name));
}

// ---- life cycle -----------------------------------------------------------

void DataSet::open()
{
    if (active())
        return;
    std::unique_ptr<Backend> backend = createBackend();
    m_backend = std::move(backend);
    try {
        if (m_master) {
            m_linkValue = m_master->recNo() >= 0 && m_master->active()
                              ? m_master->fieldByName(m_masterField).value()
                              : QVariant();
            m_linkValueSet = true;
            applyLinkValue(m_linkValue);
        }
        reloadKeys();
    } catch (...) {
        m_backend.reset();
        throw;
    }
    m_state = DataSetState::Browse;
    m_modified = false;
    m_insertPos = -1;
    m_recNo = m_keys.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_keys.empty();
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
    m_keys.shrink_to_fit();
    m_lru.clear();
    m_cache.clear();
    m_recNo = -1;
    m_bof = m_eof = true;
    m_buffer = blankRow();
    m_backend.reset();
    m_linkValueSet = false;
    notify(DataEvent::ActiveChanged);
    detailsFollow();
}

void DataSet::checkActive() const
{
    if (!active())
        throw error(QString::fromLatin1(msg::closedDataset));
}

void DataSet::checkWritable() const
{
    if (readOnly() || !fieldsModifiable())
        throw error(QString::fromLatin1(msg::readOnlyDataset));
}

void DataSet::reloadKeys()
{
    m_keys = m_backend->loadKeys();
    m_keysSorted = std::is_sorted(m_keys.begin(), m_keys.end());
    m_lru.clear();
    m_cache.clear();
}

// ---- rows -------------------------------------------------------------------

int DataSet::recordCount() const
{
    if (!active())
        return 0;
    return int(m_keys.size()) + (m_state == DataSetState::Insert ? 1 : 0);
}

Key DataSet::keyAt(int row) const
{
    if (m_state == DataSetState::Insert) {
        if (row == m_insertPos)
            return -1;
        if (row > m_insertPos)
            --row;
    }
    return (row >= 0 && row < int(m_keys.size())) ? m_keys[std::size_t(row)] : -1;
}

void DataSet::remember(Key key, Row row) const
{
    auto it = m_cache.find(key);
    if (it != m_cache.end()) {
        it->second->second = std::move(row);
        m_lru.splice(m_lru.begin(), m_lru, it->second);
        return;
    }
    m_lru.emplace_front(key, std::move(row));
    m_cache[key] = m_lru.begin();
    if (m_lru.size() > cacheCapacity) {
        m_cache.erase(m_lru.back().first);
        m_lru.pop_back();
    }
}

const Row *DataSet::cachedRow(Key key) const
{
    auto it = m_cache.find(key);
    if (it != m_cache.end()) {
        m_lru.splice(m_lru.begin(), m_lru, it->second);
        return &it->second->second;
    }
    std::optional<Row> row = m_backend->fetch(key);
    if (!row)
        return nullptr;
    remember(key, std::move(*row));
    return &m_lru.front().second;
}

const Row *DataSet::rowAt(int row) const
{
    const Key key = keyAt(row);
    if (key < 0)
        return nullptr;
    if (!m_cache.count(key) && m_keysSorted) {
        // A neighbour already read means the rows are being visited in order
        // (a walk, a grid scrolling): read the next block in one statement.
        const bool forward = m_cache.count(keyAt(row - 1)) > 0;
        const bool backward = !forward && m_cache.count(keyAt(row + 1)) > 0;
        if (forward || backward) {
            const int count = recordCount();
            int lo = forward ? row : std::max(0, row - readAhead + 1);
            int hi = forward ? std::min(count - 1, row + readAhead - 1) : row;
            while (lo < hi && keyAt(lo) < 0)
                ++lo;
            while (hi > lo && keyAt(hi) < 0)
                --hi;
            for (auto &[k, r] : m_backend->fetchRange(keyAt(lo), keyAt(hi)))
                remember(k, std::move(r));
        }
    }
    return cachedRow(key);
}

void DataSet::dropCached(Key key)
{
    auto it = m_cache.find(key);
    if (it != m_cache.end()) {
        m_lru.erase(it->second);
        m_cache.erase(it);
    }
}

QVariant DataSet::rowValue(int row, int fieldIndex) const
{
    if (!active() || fieldIndex < 0 || fieldIndex >= int(m_fields.size()))
        return QVariant();
    if (row == m_recNo)
        return m_buffer.value(fieldIndex);
    const Row *r = rowAt(row);
    return r ? r->value(fieldIndex) : QVariant();
}

QString DataSet::rowDisplayText(int row, int fieldIndex) const
{
    if (fieldIndex < 0 || fieldIndex >= int(m_fields.size()))
        return QString();
    return Field::displayText(m_fields[std::size_t(fieldIndex)]->type(), rowValue(row, fieldIndex));
}

void DataSet::loadCurrent()
{
    m_buffer = blankRow();
    if (m_recNo < 0 || m_state == DataSetState::Insert)
        return;
    if (const Row *r = rowAt(m_recNo))
        m_buffer = *r;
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
        throw error(QString::fromLatin1(msg::notEditing));
    if (!field.canModify())
        throw FieldError(QString::fromLatin1(msg::fieldReadOnly).arg(field.fieldName()));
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

// ---- moves ------------------------------------------------------------------

void DataSet::setRecNo(int row, bool forceReload)
{
    const int count = recordCount();
    row = count == 0 ? -1 : std::clamp(row, 0, count - 1);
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
    m_bof = true;
    m_eof = isEmpty();
    setRecNo(0);
}

void DataSet::last()
{
    checkActive();
    settleDetails();
    settle();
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
    const int count = recordCount();
    const long target = long(m_recNo) + distance;
    m_bof = count == 0 || target < 0;
    m_eof = count == 0 || target > count - 1;
    if (distance != 0)
        setRecNo(int(std::clamp<long>(target, 0, std::max(0, count - 1))));
}

void DataSet::moveTo(int row)
{
    checkActive();
    settleDetails();
    // The row is counted among the rows shown now; settling may add or remove
    // the record being inserted, so follow the target by its key.
    const Key target = keyAt(row);
    const bool toRecordBeingInserted = m_state == DataSetState::Insert && row == m_insertPos;
    settle();
    if (toRecordBeingInserted)
        return; // settling left it current where it went (or on the record before it)
    int index = row;
    if (target >= 0) {
        auto it = std::lower_bound(m_keys.begin(), m_keys.end(), target);
        if (it != m_keys.end() && *it == target)
            index = int(it - m_keys.begin());
        else {
            auto lin = std::find(m_keys.begin(), m_keys.end(), target);
            if (lin != m_keys.end())
                index = int(lin - m_keys.begin());
        }
    }
    m_bof = m_eof = isEmpty();
    setRecNo(index);
}

bool DataSet::locate(const QString &fieldName, const QVariant &value, MatchMode mode)
{
    checkActive();
    Field &field = fieldByName(fieldName);
    settleDetails();
    settle();
    const std::optional<Key> key = m_backend->findFirst(field.index(), value, mode);
    if (!key)
        return false;
    auto it = std::lower_bound(m_keys.begin(), m_keys.end(), *key);
    if (it == m_keys.end() || *it != *key)
        it = std::find(m_keys.begin(), m_keys.end(), *key);
    if (it == m_keys.end())
        return false;
    m_bof = m_eof = false;
    setRecNo(int(it - m_keys.begin()));
    return true;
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
    checkWritable();
    beginInsert(std::max(m_recNo, 0));
}

void DataSet::append()
{
    checkActive();
    settleDetails();
    settle();
    checkWritable();
    beginInsert(int(m_keys.size()));
}

void DataSet::edit()
{
    checkActive();
    if (isEditing())
        return;
    settleDetails();
    if (m_keys.empty()) {
        insert();
        return;
    }
    checkWritable();
    dropCached(keyAt(m_recNo));
    loadCurrent();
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
        throw error(QString::fromLatin1(msg::notEditing));
    notify(DataEvent::UpdateData);
    if (m_state == DataSetState::Insert) {
        const Key key = m_backend->insert(m_buffer);
        auto it = std::lower_bound(m_keys.begin(), m_keys.end(), key);
        const int index = int(it - m_keys.begin());
        m_keys.insert(it, key);
        m_state = DataSetState::Browse;
        m_modified = false;
        m_insertPos = -1;
        m_recNo = index;
        dropCached(key);
        loadCurrent();
        notify(DataEvent::DataSetChanged);
    } else {
        const Key key = keyAt(m_recNo);
        m_backend->update(key, m_buffer);
        m_state = DataSetState::Browse;
        m_modified = false;
        dropCached(key);
        loadCurrent();
        notify(DataEvent::RecordChanged);
    }
    notify(DataEvent::StateChanged);
    detailsFollow();
}

void DataSet::cancel()
{
    checkActive();
    settleDetails();
    if (m_state == DataSetState::Insert) {
        m_state = DataSetState::Browse;
        m_modified = false;
        m_insertPos = -1;
        m_recNo = m_keys.empty() ? -1 : std::min(m_recNo, int(m_keys.size()) - 1);
        loadCurrent();
        notify(DataEvent::DataSetChanged);
        notify(DataEvent::StateChanged);
        detailsFollow();
    } else if (m_state == DataSetState::Edit) {
        m_state = DataSetState::Browse;
        m_modified = false;
        dropCached(keyAt(m_recNo));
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
    if (m_keys.empty())
        throw error(QString::fromLatin1(msg::emptyDataset));
    checkWritable();
    const Key key = keyAt(m_recNo);
    m_backend->remove(key);
    dropCached(key);
    m_keys.erase(m_keys.begin() + m_recNo);
    const bool wasEditing = m_state == DataSetState::Edit;
    m_state = DataSetState::Browse;
    m_modified = false;
    m_recNo = m_keys.empty() ? -1 : std::min(m_recNo, int(m_keys.size()) - 1);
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

// ---- links ------------------------------------------------------------------

void DataSet::addLink(DataLink *link)
{
    if (std::find(m_links.begin(), m_links.end(), link) == m_links.end())
        m_links.push_back(link);
}

void DataSet::removeLink(DataLink *link)
{
    m_links.erase(std::remove(m_links.begin(), m_links.end(), link), m_links.end());
}

void DataSet::notify(DataEvent event, Field *field)
{
    const std::vector<DataLink *> links = m_links;
    for (DataLink *link : links)
        link->dataEvent(event, field);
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
    if (m_linkValueSet && value == m_linkValue)
        return;
    m_linkValue = value;
    m_linkValueSet = true;
    applyLinkValue(value);
    reloadKeys();
    m_recNo = m_keys.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_keys.empty();
    loadCurrent();
    notify(DataEvent::DataSetChanged);
    detailsFollow();
}

} // namespace store
