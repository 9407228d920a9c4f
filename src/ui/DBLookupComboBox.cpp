#include "DBLookupComboBox.h"

#include "Guarded.h"
#include "WhenShown.h"
#include "store/DataSet.h"
#include "store/DataSource.h"
#include "store/DatasetError.h"
#include "store/Field.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QListView>
#include <QProxyStyle>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace ui {

namespace {
qint64 steadyMs()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

// Styles that drop the list down as a menu (Fusion among them) show every
// row at once and ignore the row count; a scrolling list keeps it.
class ScrollingListStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *data) const override
    {
        if (hint == QStyle::SH_ComboBox_Popup)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};
} // namespace

DBLookupComboBox::DBLookupComboBox(QWidget *parent)
    : QComboBox(parent), m_list(new DataSetModel(this)), m_clock(&steadyMs)
{
    setEditable(false);
    auto *listStyle = new ScrollingListStyle;
    listStyle->setParent(this);
    setStyle(listStyle);
    setMaxVisibleItems(7);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setModel(m_list);
    m_list->watchPainting(view());
    // The rows are read only while the list is dropped down.
    m_list->setWatched(false);
    m_showIndex = new WhenShown(this, [this] { showCurrentIndex(); });
    // Rows of one height: the list is not measured row by row, which would
    // read every member each time it drops down.
    if (auto *rows = qobject_cast<QListView *>(view()))
        rows->setUniformItemSizes(true);
    // Only a move, a new record or a change of the key field looks the name up
    // again: each look-up moves the list's cursor.
    m_link.onEvent = [this](store::DataEvent event, store::Field *field) {
        dataEvent(event, field);
    };
    connect(this, &QComboBox::activated, this,
            [this](int row) { guarded([this, row] { chooseListRow(row); }); });
}

void DBLookupComboBox::setDataSource(store::DataSource *source)
{
    m_link.setDataSource(source);
    refreshDisplay();
}

void DBLookupComboBox::setDataField(const QString &fieldName)
{
    m_link.setFieldName(fieldName);
    refreshDisplay();
}

void DBLookupComboBox::setListSource(store::DataSource *source)
{
    m_list->setDataSource(source);
    refreshDisplay();
}

void DBLookupComboBox::setListField(const QString &fieldName)
{
    m_listField = fieldName;
    m_list->setColumns({GridColumn{fieldName, QString(), 0, QColor(), false}});
    setModelColumn(0);
    refreshDisplay();
}

void DBLookupComboBox::setKeyField(const QString &fieldName)
{
    m_keyField = fieldName;
    refreshDisplay();
}

store::DataSet *DBLookupComboBox::listSet() const
{
    return m_list->dataSet();
}

bool DBLookupComboBox::locateKey()
{
    return m_lookup.follow(m_link.dataSet(), m_link.field(), listSet(), m_keyField);
}

void DBLookupComboBox::refreshDisplay()
{
    QString text;
    int row = -1;
    try {
        if (locateKey()) {
            store::DataSet *list = listSet();
            if (store::Field *shown = list->findField(m_listField)) {
                text = shown->displayText();
                row = list->recNo();
            }
        }
    } catch (const store::DataError &e) {
        // The member table could not be settled; the move that asked goes on.
        showFailure(e);
    }
    m_text = text;
    m_row = row;
    m_showIndex->request();
    update();
}

void DBLookupComboBox::showCurrentIndex()
{
    const QSignalBlocker blocker(this);
    setCurrentIndex(m_row < count() ? m_row : -1);
}

void DBLookupComboBox::dataEvent(store::DataEvent event, store::Field *field)
{
    if (store::KeyLookup::asksAgain(event, field, m_link.field()))
        refreshDisplay();
}

void DBLookupComboBox::chooseListRow(int row)
{
    store::DataSet *list = listSet();
    store::DataSet *ds = m_link.dataSet();
    store::Field *field = m_link.field();
    if (!list || !ds || !field || !list->hasRecord(row))
        return;
    store::Field *key = list->findField(m_keyField);
    if (!key)
        return;
    const QVariant value = list->rowValue(row, key->index());
    ds->edit();
    field->setValue(value);
}

void DBLookupComboBox::chooseCurrentListRecord()
{
    store::DataSet *list = listSet();
    if (list && list->recNo() >= 0)
        chooseListRow(list->recNo());
}

void DBLookupComboBox::step(int delta)
{
    store::DataSet *list = listSet();
    store::Field *field = m_link.field();
    if (!list || !list->active() || !field || !field->canModify())
        return;
    if (!locateKey())
        list->first();
    else
        list->moveBy(delta);
    chooseCurrentListRecord();
}

void DBLookupComboBox::search(const QString &text)
{
    store::DataSet *list = listSet();
    store::Field *field = m_link.field();
    if (!list || !list->active() || !field || !field->canModify())
        return;
    const qint64 now = m_clock();
    if (now - m_lastKeyMs > searchResetMs)
        m_search.clear();
    m_lastKeyMs = now;
    if (m_search.size() >= searchMaxLength)
        return;
    const QString wanted = m_search + text;
    if (!list->locate(m_listField, wanted, store::MatchMode::PrefixNoCase))
        return; // a key that matches no name is ignored
    m_search = wanted;
    chooseCurrentListRecord();
}

void DBLookupComboBox::keyPressEvent(QKeyEvent *event)
{
    const bool alt = event->modifiers() & Qt::AltModifier;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (alt)
            break; // opens the list
        guarded([this, event] { step(event->key() == Qt::Key_Up ? -1 : 1); });
        return;
    case Qt::Key_Backspace:
    case Qt::Key_Escape:
        m_search.clear();
        event->accept();
        return;
    case Qt::Key_F4:
        break;
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Delete:
        return;
    default: {
        const QString text = event->text();
        if (!text.isEmpty() && text.front().isPrint() &&
            !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            guarded([this, text] { search(text); });
            return;
        }
        break;
    }
    }
    QComboBox::keyPressEvent(event);
}

void DBLookupComboBox::wheelEvent(QWheelEvent *event)
{
    event->ignore();
}

void DBLookupComboBox::showPopup()
{
    store::DataSet *list = listSet();
    {
        const QSignalBlocker blocker(this);
        const int row = !m_text.isEmpty() && list && list->active() ? list->recNo() : -1;
        setCurrentIndex(row < count() ? row : -1);
    }
    m_list->setWatched(true);
    QComboBox::showPopup();
    m_list->prefetchVisible(view()); // the rows the list drops down with, before it paints
}

void DBLookupComboBox::hidePopup()
{
    m_list->setWatched(false);
    QComboBox::hidePopup();
}

void DBLookupComboBox::paintEvent(QPaintEvent *)
{
    // The combo box's own text is asked of the model too: never read here.
    const DataSetModel::Painting painting(*m_list);
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText = m_text;
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

} // namespace ui
