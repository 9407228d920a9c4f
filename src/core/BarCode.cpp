#include "BarCode.h"

#include <cmath>
#include <zint.h>

namespace core {

BarCode::BarCode(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty())
        return;
    zint_symbol *symbol = ZBarcode_Create();
    if (!symbol)
        return;
    symbol->symbology = BARCODE_CODE128;
    symbol->show_hrt = 0; // the label prints its own text
    symbol->input_mode = UNICODE_MODE;
    const int error = ZBarcode_Encode(symbol, reinterpret_cast<const unsigned char *>(bytes.constData()),
                                      int(bytes.size()));
    // Warnings (below ZINT_ERROR) still give a good symbol.
    if (error < ZINT_ERROR && ZBarcode_Buffer_Vector(symbol, 0) < ZINT_ERROR && symbol->vector &&
        symbol->width > 0) {
        // The vector's units are a fixed multiple of the module.
        const double unit = double(symbol->vector->width) / double(symbol->width);
        for (const zint_vector_rect *r = symbol->vector->rectangles; r; r = r->next)
            m_bars.push_back({int(std::lround(r->x / unit)), int(std::lround(r->width / unit))});
        m_modules = symbol->width;
    }
    ZBarcode_Delete(symbol);
}

} // namespace core
