#pragma once

#include <QString>
#include <vector>

namespace core {

// The modules of a QR code (libqrencode), error correction level M, the
// text as UTF-8 bytes. Drawn by the report pages and by the screen's widget.
class QrCode
{
public:
    // Modules of white border each side that readers need.
    static constexpr int quietZone = 4;

    explicit QrCode(const QString &text);

    bool isNull() const { return m_size == 0; } // empty text, or too long for any version
    int size() const { return m_size; }         // modules per side, without the border
    bool dark(int x, int y) const { return m_dark[size_t(y) * size_t(m_size) + size_t(x)]; }

private:
    int m_size = 0;
    std::vector<bool> m_dark;
};

} // namespace core
