#include "DataSource.h"

#include "DataSet.h"

#include <algorithm>

namespace store {

DataSource::DataSource(const QString &name, DataSet *dataSet) : m_name(name), m_dataSet(dataSet)
{
    if (m_dataSet)
        m_dataSet->addLink(this);
}

DataSource::~DataSource()
{
    if (m_dataSet)
        m_dataSet->removeLink(this);
}

void DataSource::addLink(DataLink *link)
{
    if (std::find(m_links.begin(), m_links.end(), link) == m_links.end())
        m_links.push_back(link);
}

void DataSource::removeLink(DataLink *link)
{
    m_links.erase(std::remove(m_links.begin(), m_links.end(), link), m_links.end());
}

void DataSource::dataEvent(DataEvent event, Field *field)
{
    // A link may remove itself while being told; walk a copy.
    const std::vector<DataLink *> links = m_links;
    for (DataLink *link : links)
        if (std::find(m_links.begin(), m_links.end(), link) != m_links.end())
            link->dataEvent(event, field);
}

} // namespace store
