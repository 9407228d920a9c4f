/*
 * Keeps one control in step with a data source. Announcements arrive in dataEvent, which either
 * writes the control's pending text through onUpdateData or calls onDataChange so that the stored
 * value is shown again. m_modified marks text typed but not yet written; m_updating marks a write
 * in progress, so that the write's own announcements neither start a second write nor clear the
 * mark early. The text functions and the validator at the end clean typed input and do not touch
 * the link.
 */
#include "FieldLink.h"

#include "store/DataSet.h"
#include "store/DataSource.h"
#include "store/Field.h"
#include "store/TextSafety.h"

#include "MessageBoxes.h"

#include <QTimer>

namespace ui {

FieldLink::~FieldLink()
{
    // The source was given this object's address in setDataSource and has to forget it before the
    // object goes.
    if (m_source)
        m_source->removeLink(this);
}

void FieldLink::setDataSource(store::DataSource *source)
{
    // Setting the same source again leaves pending text alone and does not register the link
    // twice.
    if (source == m_source)
        return;
    if (m_source)
        m_source->removeLink(this);
    m_source = source;
    if (m_source)
        m_source->addLink(this);
    // Text typed for the old source is dropped, not written to the new one.
    m_modified = false;
    showData();
}

store::DataSet *FieldLink::dataSet() const
{
    return m_source ? m_source->dataSet() : nullptr;
}

void FieldLink::setFieldName(const QString &name)
{
    if (name == m_fieldName)
        return;
    m_fieldName = name;
    m_modified = false;
    showData();
}

store::Field *FieldLink::field() const
{
    store::DataSet *set = dataSet();
    // The field is looked up by name on each call and no pointer to it is kept here.
    if (!set || m_fieldName.isEmpty())
        return nullptr;
    return set->findField(m_fieldName);
}

bool FieldLink::active() const
{
    store::DataSet *set = dataSet();
    return set && set->active();
}

bool FieldLink::editing() const
{
    store::DataSet *set = dataSet();
    return set && set->isEditing();
}

bool FieldLink::canModify() const
{
    // active() has to come first: it proves that dataSet() is not null.
    if (!active() || dataSet()->readOnly())
        return false;
    if (m_fieldName.isEmpty())
        return true;
    store::Field *f = field();
    return f && f->canModify();
}

bool FieldLink::edit()
{
    if (editing())
        return true;
    if (!canModify())
        return false;
    // The set's state is asked again afterwards, so a set that did not enter edit state gives
    // false.
    dataSet()->edit();
    return editing();
}

void FieldLink::reset()
{
    m_modified = false;
    showData();
}

void FieldLink::updateRecord()
{
    // The m_updating test stops re-entry: writing the field may announce UpdateData back to this
    // link.
    if (!m_modified || m_updating)
        return;
    m_updating = true;
    try {
        if (onUpdateData && field())
            onUpdateData();
    } catch (...) {
        // The guard must fall on failure too, or each later call would return at once and the text
        // could not be written.
        m_updating = false;
        throw;
    }
    m_updating = false;
    m_modified = false;
}

void FieldLink::showData()
{
    if (onDataChange)
        onDataChange();
}

void FieldLink::dataEvent(store::DataEvent event, store::Field *changed)
{
    using store::DataEvent;
    switch (event) {
    case DataEvent::UpdateData:
        updateRecord();
        break;
    case DataEvent::RecordChanged:
        // Our own write announces itself too; only a change of our field (or
        // of the whole record) replaces what the control shows.
        if (changed && changed != field())
            break;
        // During our own write the mark is left for updateRecord to clear at its end, so a throw
        // after this announcement still leaves the text pending.
        if (!m_updating)
            m_modified = false;
        showData();
        break;
    case DataEvent::ActiveChanged:
    case DataEvent::DataSetChanged:
    case DataEvent::RecordMoved:
    case DataEvent::StateChanged:
        // Pending text is discarded here; it is written only if UpdateData came earlier. If the
        // set's edit() announces StateChanged, a control must call edit() before setModified().
        m_modified = false;
        showData();
        break;
    }
    // Runs after the link's own handling, and also for changes of other fields, since the break
    // above leaves only the switch.
    if (onEvent)
        onEvent(event, changed);
}

// Cleans character by character, then capitalises, then cuts. With upper set and a limit of 4,
// "ab", CR LF, "cd" becomes "ab cd", then "AB CD", then "AB C".
QString fitTypedText(const QString &input, bool upper, int maxLength)
{
    QString result;
    result.reserve(input.size());
    for (qsizetype i = 0; i < input.size(); ++i) {
        const QChar c = input.at(i);
        if (c == QLatin1Char('\r') && i + 1 < input.size() && input.at(i + 1) == QLatin1Char('\n'))
            continue; // CR LF is one break
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t')) {
            result += QLatin1Char(' ');
            continue;
        }
        if (c.isHighSurrogate()) {
            // A complete pair is copied whole and ++i steps over its second half; a high half
            // alone is dropped.
            if (i + 1 < input.size() && input.at(i + 1).isLowSurrogate()) {
                result += c;
                result += input.at(++i);
            }
            continue;
        }
        if (c.isLowSurrogate())
            continue; // half of a character cut elsewhere
        // Joiners shape the letters of several scripts: kept.
        const bool joiner = c.unicode() == 0x200c || c.unicode() == 0x200d;
        if (c.category() == QChar::Other_Control ||
            (c.category() == QChar::Other_Format && !joiner))
            continue;
        result += c;
    }
    // Capitalising comes before the cut because it can lengthen the text: "ß" becomes "SS".
    if (upper)
        result = result.toUpper();
    if (maxLength > 0 && result.size() > maxLength) {
        qsizetype cut = maxLength;
        // A limit that falls inside a pair drops the whole pair: two letters and one pair (size 4)
        // with a limit of 3 keep 2 units.
        if (result.at(cut - 1).isHighSurrogate())
            --cut;
        result.truncate(cut);
    }
    return result;
}

bool isRefusedTypedText(const QString &input)
{
    // Line breaks and tabs are exempt because fitTypedText turns them into blanks.
    for (const QChar c : input)
        if (store::isUnsafeTextChar(c.unicode()) && c != QLatin1Char('\r') &&
            c != QLatin1Char('\n') && c != QLatin1Char('\t'))
            return true;
    return false;
}

QString refusedTypedTextMessage()
{
    return QStringLiteral("O texto não foi aceito: caracteres de controle e marcas de direção "
                          "do texto não podem ser gravados");
}

QValidator::State TypedTextValidator::validate(QString &input, int &pos) const
{
    // Tested before fitting, which would silently drop control characters instead of refusing
    // them.
    if (isRefusedTypedText(input)) {
        // Shown once the key or paste is over, never from inside the edit.
        static bool pending = false;
        // The flag is shared by all validators, so several refusals before the event loop runs
        // again give one box.
        if (!pending) {
            pending = true;
            QTimer::singleShot(0, [] {
                // Cleared before the box opens, so that input refused while it is up can queue
                // another.
                pending = false;
                standardErrorBox(refusedTypedTextMessage());
            });
        }
        return Invalid;
    }
    const QString fitted = fitTypedText(input, m_upper, m_maxLength);
    if (fitted != input) {
        // Keep the cursor after the same text it followed.
        const QString before = fitTypedText(input.left(pos), m_upper, 0);
        input = fitted;
        // The part left of the cursor is fitted without a limit to find its new length: "a" and CR
        // LF with pos 3 become "a " and pos 2. qMin keeps the cursor inside text that was cut.
        pos = int(qMin(before.size(), fitted.size()));
    }
    return Acceptable;
}

} // namespace ui
