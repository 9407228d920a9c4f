#pragma once

#include "PreparedPages.h"

#include <QByteArray>
#include <memory>
#include <vector>

namespace printing {

// Built pages kept compactly: each page is packed and deflated as it comes
// (a few kilobytes instead of tens), and unpacked again when it is shown,
// printed, exported or saved. Unpacking gives back exactly the page stored.
class PageStore
{
public:
    PageStore();
    ~PageStore();
    PageStore(const PageStore &) = delete;
    PageStore &operator=(const PageStore &) = delete;
    PageStore(PageStore &&) noexcept;
    PageStore &operator=(PageStore &&) noexcept;

    // Paper, title and fonts of document; its pages, when it has any, are stored too.
    void reset(const PreparedPages &document);
    // The paper, title and fonts, without pages.
    const PreparedPages &header() const { return m_header; }

    void append(const PreparedPage &page);
    int size() const { return int(m_pages.size()); }
    PreparedPage page(int index) const;
    // Every page unpacked.
    PreparedPages document() const;

private:
    struct Deflater;

    PreparedPages m_header;
    std::vector<QByteArray> m_pages;
    std::unique_ptr<Deflater> m_deflater; // set up once, not for every page
    mutable QByteArray m_buffer;
};

} // namespace printing
