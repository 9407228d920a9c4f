/*
 * Passes the data set's events on to the links registered here and answers its question about
 * unwritten text on their behalf.
 */
#include "DataSource.h"

#include "DataSet.h"


namespace store {

DataSource::DataSource(const QString &name, DataSet *dataSet) : m_name(name), m_dataSet(dataSet)
{
    if (m_dataSet)
        m_dataSet->addLink(this);
}

DataSource::~DataSource()
{
    // The set must still exist here, because its link list is changed.
    if (m_dataSet)
        m_dataSet->removeLink(this);
}

void DataSource::addLink(DataLink *link)
{
    m_links.add(link);
}

void DataSource::removeLink(DataLink *link)
{
    m_links.remove(link);
}

void DataSource::dataEvent(DataEvent event, Field *field)
{
    m_links.forEach([&](DataLink *link) { link->dataEvent(event, field); });
}

bool DataSource::holdsPendingText()
{
    bool pending = false;
    // After the first yes the remaining links are not asked.
    m_links.forEach([&](DataLink *link) { pending = pending || link->holdsPendingText(); });
    return pending;
}

} // namespace store
