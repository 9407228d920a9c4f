/*
 * Describes the film list as a heading, four columns and an A4 page in millimetres for listLayout
 * to arrange, with TblFilme1 supplying the rows.
 */
#include "UnitRltFilme.h"

#include "ListReport.h"
#include "store/UnitModulo.h"

TRltFilme *RltFilme = nullptr;

store::DataSet *TRltFilme::dataSet() const
{
    // Null while DTModulo is not set, so a caller must allow for a report without a data set.
    return DTModulo ? &DTModulo->TblFilme1 : nullptr;
}

printing::ReportLayout TRltFilme::layout() const
{
    ListDesign d;
    d.heading = QStringLiteral("Relação de Filmes");
    d.headingCentreX = 110.94;
    d.columns = {
        {QStringLiteral("Código"), 10.26, 13.49, QStringLiteral("Codigo"), 10.00},
        {QStringLiteral("Título"), 24.29, 76.99, QStringLiteral("Titulo"), 24.82},
        {QStringLiteral("Categoria"), 111.60, 35.98, QStringLiteral("Categoria"), 112.39},
        {QStringLiteral("Gênero"), 150.76, 47.62, QStringLiteral("Genero"), 150.49},
    };
    d.paper = QSizeF(210, 297);
    d.caption = QStringLiteral("Zendra II - Relação de Filmes");
    return listLayout(d);
}
