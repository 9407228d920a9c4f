#pragma once

#include "printing/Report.h"

#include <QString>
#include <vector>

// The design the program's three lists share: a heading and credit line in
// the title band, boxed captions in the column header, one line of field
// texts per record, and the page number and the firm's lines in the footer.
struct ListColumn
{
    QString caption;
    double captionX;
    double captionWidth;
    QString field;
    double fieldX;
};

struct ListDesign
{
    QString heading;
    double headingCentreX;
    std::vector<ListColumn> columns;
    QSizeF paper;
    QString caption; // preview caption and job name
};

// The layout for design, with the credit texts of the settings in force.
printing::ReportLayout listLayout(const ListDesign &design);
