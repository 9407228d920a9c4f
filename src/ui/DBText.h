/*
 * Declares a label bound to a data source and a field name, both held by its link.
 */
#pragma once

#include "FieldLink.h"

#include <QLabel>

namespace ui {

class WhenShown;

// Read-only text of one field of the current record.
class DBText : public QLabel
{
    Q_OBJECT
public:
    explicit DBText(QWidget *parent = nullptr);

    void setDataSource(store::DataSource *source) { m_link.setDataSource(source); }
    store::DataSource *dataSource() const { return m_link.dataSource(); }
    void setDataField(const QString &name) { m_link.setFieldName(name); }
    const QString &dataField() const { return m_link.fieldName(); }

private:
    // Shows an empty text when the link has no field or is not active.
    void showField();

    WhenShown *m_whenShown;
    FieldLink m_link;
};

} // namespace ui
