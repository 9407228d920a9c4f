#pragma once

namespace printing {

// Makes the fonts the reports name ("Arial", "Times New Roman") resolve to
// their metric twins where they are absent. Safe to call from any thread;
// the work is done once.
void installReportFonts();

} // namespace printing
