#pragma once

#include "DataLink.h"
#include "ListenerList.h"

#include <QString>

namespace store {

class DataSet;

// The named link through which data-aware controls reach a data set.
class DataSource : public DataLink
{
public:
    DataSource(const QString &name, DataSet *dataSet);
    ~DataSource() override;

    const QString &name() const { return m_name; }
    DataSet *dataSet() const { return m_dataSet; }

    void addLink(DataLink *link);
    void removeLink(DataLink *link);

    void dataEvent(DataEvent event, Field *field) override;
    bool holdsPendingText() override;

private:
    QString m_name;
    DataSet *m_dataSet;
    ListenerList<DataLink> m_links;
};

} // namespace store
