/*
 * Describes the member list as a heading, four columns and an A4 page in millimetres for
 * listLayout to arrange, with TblSocio1 supplying the rows; the birth date column reads the field
 * named Data.
 */
#include "UnitRltSocio.h"

#include "ListReport.h"
#include "store/UnitModulo.h"

TRltSocio *RltSocio = nullptr;

store::DataSet *TRltSocio::dataSet() const
{
    // Null while DTModulo is not set, as in the film list.
    return DTModulo ? &DTModulo->TblSocio1 : nullptr;
}

printing::ReportLayout TRltSocio::layout() const
{
    ListDesign d;
    d.heading = QStringLiteral("Relação de Clientes Cadastrados");
    d.headingCentreX = 110.54;
    d.columns = {
        {QStringLiteral("Código"), 10.26, 13.49, QStringLiteral("Codigo"), 10.00},
        {QStringLiteral("Nome"), 24.29, 76.99, QStringLiteral("Nome"), 24.82},
        {QStringLiteral("Data de Nasc."), 111.60, 35.98, QStringLiteral("Data"), 112.39},
        {QStringLiteral("CPF"), 150.76, 47.62, QStringLiteral("CPF"), 150.49},
    };
    d.paper = QSizeF(210, 297);
    d.caption = QStringLiteral("Zendra II - Relatório de Sócio");
    return listLayout(d);
}
