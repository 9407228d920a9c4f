#pragma once

#include "printing/Report.h"

// The rental list, over the rental query as the query window shows it; Letter paper.
class TRltConsAlug : public printing::Report
{
public:
    store::DataSet *dataSet() const override;

    printing::ReportLayout layout() const override;
    bool imposesPaper() const override { return true; }
};

extern TRltConsAlug *RltConsAlug;
