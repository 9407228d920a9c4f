#pragma once

#include <QString>
#include <vector>

namespace core {

// The bars of a Code 128 symbol (libzint), in modules. Drawn by the report
// pages; the quiet zones are the caller's to leave free.
class BarCode
{
public:
    // Modules of white space each side that readers need.
    static constexpr int quietZone = 10;

    struct Bar
    {
        int start; // modules from the symbol's left edge
        int width; // modules
    };

    explicit BarCode(const QString &text);

    bool isNull() const { return m_modules == 0; } // empty text, or one Code 128 cannot carry
    int modules() const { return m_modules; }      // the symbol's width, without quiet zones
    const std::vector<Bar> &bars() const { return m_bars; }

private:
    int m_modules = 0;
    std::vector<Bar> m_bars;
};

} // namespace core
