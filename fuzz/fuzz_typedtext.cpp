// What a text box accepts from the keyboard or the clipboard: whatever comes
// in, the result is refused whole or holds no character a stored text must
// not carry, is within its length and never splits a character.
#include "store/TextSafety.h"
#include "ui/FieldLink.h"

#include <QString>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const int maxLength = data[0] % 64;
    const QString input =
        QString::fromUtf16(reinterpret_cast<const char16_t *>(data + 1), qsizetype((size - 1) / 2));
    const QString fitted = ui::fitTypedText(input, (data[0] & 64) != 0, maxLength);
    if (store::hasUnsafeTextChars(fitted))
        std::abort();
    if (maxLength > 0 && fitted.size() > maxLength)
        std::abort();
    for (qsizetype i = 0; i < fitted.size(); ++i) {
        if (fitted[i].isHighSurrogate() && (i + 1 >= fitted.size() || !fitted[i + 1].isLowSurrogate()))
            std::abort();
        if (fitted[i].isLowSurrogate() && (i == 0 || !fitted[i - 1].isHighSurrogate()))
            std::abort();
    }
    // Refused input stays refused once fitted: the box never stores it.
    if (!ui::isRefusedTypedText(input) && ui::isRefusedTypedText(fitted))
        std::abort();
    return 0;
}
