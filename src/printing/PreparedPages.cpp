#include "PreparedPages.h"

namespace printing {

quint16 PreparedPages::fontIndex(const FontSpec &font)
{
    for (size_t i = 0; i < fonts.size(); ++i)
        if (fonts[i] == font)
            return quint16(i);
    fonts.push_back(font);
    return quint16(fonts.size() - 1);
}

} // namespace printing
