#pragma once

#include "PreparedPages.h"

#include <QByteArray>
#include <memory>
#include <vector>

namespace printing {

// Built pages kept compactly: each page is packed (a few kilobytes instead
// of tens; deflated too once the pages take 64 MiB, unless told otherwise) on a thread of the
// store's own, so that the builder never waits for it, and unpacked again
// when it is shown, printed, exported or saved. A page not packed yet is shown as it was handed in.
// Unpacking gives back exactly the page stored. One thread uses a store.
class PageStore
{
public:
    // Pages are deflated once the ones kept undeflated take this many bytes.
    static constexpr qsizetype defaultUndeflatedBytes = qsizetype(64) << 20;
    explicit PageStore(qsizetype undeflatedBytes = defaultUndeflatedBytes);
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
    void append(PreparedPage &&page);
    int size() const;
    PreparedPage page(int index) const;
    // Pages are packed a few at a time; the last ones handed in are packed
    // once this is called (the end of a build), without waiting for them.
    void flush() const;
    // Waits until every page handed in is packed.
    void waitUntilPacked() const;
    // Every page unpacked.
    PreparedPages document() const;

private:
    struct Shelf;
    Shelf &shelf() const;

    PreparedPages m_header;
    qsizetype m_undeflatedBytes;
    mutable std::unique_ptr<Shelf> m_shelf;
};

} // namespace printing
