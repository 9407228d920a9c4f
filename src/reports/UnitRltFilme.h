#pragma once

#include "printing/Report.h"

// The film list, over TblFilme1, on the printer's current paper.
class TRltFilme : public printing::Report
{
public:
    store::DataSet *dataSet() const override;

    printing::ReportLayout layout() const override;
};

extern TRltFilme *RltFilme;
