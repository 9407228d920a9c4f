#pragma once

#include "store/DataLink.h"

#include <QString>
#include <QValidator>
#include <functional>

namespace store {
class DataSet;
class DataSource;
class Field;
} // namespace store

namespace ui {

// Binds one control to a data source and, optionally, one field of it. Every
// data-aware control owns one; it turns the data set's announcements into
// "show the value again", "write your pending text" and "the state changed".
class FieldLink : public store::DataLink
{
public:
    FieldLink() = default;
    ~FieldLink() override;
    FieldLink(const FieldLink &) = delete;
    FieldLink &operator=(const FieldLink &) = delete;

    void setDataSource(store::DataSource *source);
    store::DataSource *dataSource() const { return m_source; }
    store::DataSet *dataSet() const;
    void setFieldName(const QString &name);
    const QString &fieldName() const { return m_fieldName; }
    // The bound field, or null when unbound or the data set has no such field.
    store::Field *field() const;

    bool active() const;
    bool editing() const;
    // The control may change its field now: the set is open and writable and
    // the field is not an auto-increment or query field.
    bool canModify() const;
    // Puts the set into edit state (insert when empty) unless it is already
    // editing. Returns whether it is editing now. Throws on data-set errors.
    bool edit();

    // Text typed into the control and not yet written.
    bool modified() const { return m_modified; }
    void setModified() { m_modified = true; }
    // Drops the pending text and shows the stored value again (Esc).
    void reset();
    // Writes the pending text through onUpdateData; may throw, in which case
    // the text stays pending.
    void updateRecord();

    // Show the field's current value (record moved or changed, set opened...).
    std::function<void()> onDataChange;
    // Write the pending text into the field.
    std::function<void()> onUpdateData;
    // Every announcement, for controls that show more than one field.
    std::function<void(store::DataEvent, store::Field *)> onEvent;

    void dataEvent(store::DataEvent event, store::Field *field) override;
    bool holdsPendingText() override { return m_modified; }

private:
    void showData();

    store::DataSource *m_source = nullptr;
    QString m_fieldName;
    bool m_modified = false;
    bool m_updating = false;
};

// What a text box accepts: line breaks and tabs become blanks, other control
// characters and broken surrogate halves are dropped, letters are capitalised
// when upper is set, and the text is cut to maxLength (0: no limit) without
// splitting a character.
QString fitTypedText(const QString &input, bool upper, int maxLength);

// Whether typed or pasted text holds a character no stored text may carry
// (a control character other than a line break or tab, or a direction
// override or isolate); such input is refused as a whole.
bool isRefusedTypedText(const QString &input);
// The message shown when it is.
QString refusedTypedTextMessage();

// Applies fitTypedText as the user types or pastes, and refuses with a
// message what isRefusedTypedText names.
class TypedTextValidator : public QValidator
{
public:
    explicit TypedTextValidator(QObject *parent = nullptr) : QValidator(parent) {}
    void setUpperCase(bool upper) { m_upper = upper; }
    void setMaxLength(int length) { m_maxLength = length; }
    State validate(QString &input, int &pos) const override;

private:
    bool m_upper = false;
    int m_maxLength = 0;
};

} // namespace ui
