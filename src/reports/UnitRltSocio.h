#pragma once

#include "printing/Report.h"

// The member list, over TblSocio1, on the printer's current paper.
class TRltSocio : public printing::Report
{
public:
    store::DataSet *dataSet() const override;

    printing::ReportLayout layout() const override;
};

extern TRltSocio *RltSocio;
