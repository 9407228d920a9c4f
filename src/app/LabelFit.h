#pragma once

class QLabel;

// The substitute for the designed font is wider than the original, so fixed
// labels are fitted to their text here rather than clipping it.

// Bold title of `cellHeight`-pixel characters (the character cell, leading
// included), made smaller only as far as needed for the caption to fit the
// label's designed width.
void fitTitleFont(QLabel *label, int cellHeight);

// A word-wrapped label keeps its width and grows downwards to show all its
// text, as an auto-sized label does; it never shrinks below its design.
void growToText(QLabel *label);

// A word-wrapped label with something right below it keeps its designed box
// and takes a smaller font, as far as needed, for all its text to fit.
void shrinkToBox(QLabel *label);
