#pragma once

namespace printing {

// Where bands go on the pages. The engine works in tenths of a millimetre:
// a band advances by its height rounded to a tenth, and a band of height h
// fits at y when round(paperLength - bottomMargin - footerHeight - y) >=
// round(h), both in tenths.
class Pagination
{
public:
    Pagination(double paperLength, double topMargin, double bottomMargin, double footerHeight);

    static int tenths(double mm);

    int page() const { return m_page; } // from 1
    double y() const { return m_y / 10.0; }
    int yTenths() const { return m_y; }

    bool fits(double height) const;
    // Puts a band of height at y and moves below it; returns its top.
    double place(double height);
    void newPage();
    // Top of the page footer band (rounded to a tenth).
    double footerTop() const;

private:
    double m_limit; // paper length - bottom margin - footer height, in tenths
    int m_top;
    int m_y;
    int m_page = 1;
};

} // namespace printing
