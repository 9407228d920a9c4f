#pragma once

#include "printing/Report.h"

// The film list, over TblFilme1, on the printer's current paper.
class TRltFilme : public printing::Report
{
public:
    TRltFilme();
    store::DataSet *dataSet() const override;

protected:
    printing::ReportLayout layout() const override;
};

extern TRltFilme *RltFilme;
