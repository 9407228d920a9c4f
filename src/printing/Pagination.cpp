/*
 * Keeps the position down the page in whole tenths of a millimetre, so rounding does not build up
 * from band to band; place() does not check the limit, so fits() has to be asked first.
 */
#include "Pagination.h"

#include <cmath>

namespace printing {

Pagination::Pagination(double paperLength, double topMargin, double bottomMargin,
                       double footerHeight)
    : m_limit((paperLength - bottomMargin - footerHeight) * 10.0), m_top(tenths(topMargin)),
      m_y(m_top)
{
}

int Pagination::tenths(double mm)
{
    return int(std::lround(mm * 10.0));
}

bool Pagination::fits(double height) const
{
    // With m_limit 2817.4 and m_y 2800, 17 tenths remain: 1.74 mm (17) fits, 1.75 mm (18) does
    // not.
    return std::lround(m_limit - m_y) >= tenths(height);
}

double Pagination::place(double height)
{
    const double top = y();
    m_y += tenths(height);
    return top;
}

void Pagination::newPage()
{
    ++m_page;
    m_y = m_top;
}

double Pagination::footerTop() const
{
    return std::lround(m_limit) / 10.0;
}

} // namespace printing
