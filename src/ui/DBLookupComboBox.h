#pragma once

#include "DataSetModel.h"
#include "FieldLink.h"
#include "store/KeyLookup.h"

#include <QComboBox>
#include <functional>

namespace ui {

class WhenShown;

// The look-up list: shows, for the key held in a data field, the list field
// of the list record with that key, found by moving the list's cursor; offers
// the list records in their order and writes the chosen key into the field.
// No free text: typed keys search the list field incrementally.
class DBLookupComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit DBLookupComboBox(QWidget *parent = nullptr);

    void setDataSource(store::DataSource *source);
    void setDataField(const QString &fieldName);
    void setListSource(store::DataSource *source);
    void setListField(const QString &fieldName);
    void setKeyField(const QString &fieldName);

    // The text shown: the list field of the record named by the data field.
    QString displayedText() const { return m_text; }
    QString searchText() const { return m_search; }

    // Milliseconds of a steady clock, for the pause that restarts the
    // search text; replaceable in tests.
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

    static constexpr qint64 searchResetMs = 2000;
    static constexpr int searchMaxLength = 32;

    void showPopup() override;
    void hidePopup() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    store::DataSet *listSet() const;
    void dataEvent(store::DataEvent event, store::Field *field);
    void refreshDisplay();
    void showCurrentIndex();
    bool locateKey(); // moves the list cursor to the record named by the field
    void chooseListRow(int row);
    void chooseCurrentListRecord();
    void step(int delta);
    void search(const QString &text);

    FieldLink m_link;
    DataSetModel *m_list;
    QString m_listField;
    QString m_keyField;
    QString m_text;
    int m_row = -1; // the list row of the record shown
    store::KeyLookup m_lookup;
    WhenShown *m_showIndex;
    QString m_search;
    qint64 m_lastKeyMs = 0;
    std::function<qint64()> m_clock;
};

} // namespace ui
