/*
 * Describes the printed rental list: its data set, heading, columns and paper. The rows come from
 * the same QryAluguel the query window filters, so the list follows the filter in force.
 */
#include "UnitQR_ConsAlug.h"

#include "ListReport.h"
#include "store/UnitModulo.h"

TRltConsAlug *RltConsAlug = nullptr;

store::DataSet *TRltConsAlug::dataSet() const
{
    // Without the data module there is no data set, and callers get null.
    return DTModulo ? &DTModulo->QryAluguel : nullptr;
}

printing::ReportLayout TRltConsAlug::layout() const
{
    ListDesign d;
    d.heading = QStringLiteral("Consulta Dinâmica de Aluguel");
    d.headingCentreX = 113.58;
    d.columns = {
        {QStringLiteral("Controle"), 10.26, 13.49, QStringLiteral("Controle"), 10.00},
        {QStringLiteral("Sócio"), 27.46, 78.58, QStringLiteral("Socio"), 26.93},
        {QStringLiteral("Data Aluguel"), 109.48, 29.90, QStringLiteral("Data"), 110.28},
        {QStringLiteral("Data Prev. Dev."), 142.29, 29.90, QStringLiteral("DataPrev"), 144.14},
        {QStringLiteral("Data da Devolução"), 174.31, 29.90, QStringLiteral("DataDevol"), 175.89},
    };
    // Letter paper, in millimetres.
    d.paper = QSizeF(215.9, 279.4);
    // No caption: the preview keeps its own and the print job has no name.
    return listLayout(d);
}
