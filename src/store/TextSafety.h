#pragma once

#include <QString>

namespace store {

// Characters a stored text must not carry: the C0 controls, DEL, and the
// bidirectional embeddings, overrides and isolates, which would reorder or
// hide what a list or spreadsheet shows around them.
constexpr bool isUnsafeTextChar(char32_t c)
{
    return c < 0x20 || c == 0x7f || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

// Whether text holds any such character.
bool hasUnsafeTextChars(const QString &text);

// text with each such character replaced by U+FFFD, for what leaves the
// program (PDF, CSV); the same text when it has none. keepWhitespace keeps
// CR, LF and tab, which a spreadsheet's field holds as they are.
QString withUnsafeTextCharsReplaced(const QString &text, bool keepWhitespace = false);

} // namespace store
