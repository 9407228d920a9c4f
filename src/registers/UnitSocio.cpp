/*
 * Fills in the member register on top of RegisterForm, which has made the navigator, buttons and
 * code display by the time this constructor adds the field boxes. It ends with finishLayout so
 * that the boxes also get the register keys.
 */
#include "UnitSocio.h"

TFrmSocio *FrmSocio = nullptr;

namespace {
// The bottom row is laid edge to edge: 8 + 224 = 232, then 232 + 81 = 313.
const RegisterForm::Layout socioLayout{
    "Zendra II - Cadastro de Sócio",
    {499, 218},
    {8, 152, 224, 25},
    {232, 152, 81, 25},
    {313, 152, 88, 25},
    {402, 152, 79, 25},
};
} // namespace

TFrmSocio::TFrmSocio(QWidget *parent)
    : RegisterForm(socioLayout, &TDTModulo::TblSocio1, &TDTModulo::DtsSocio1, parent)
{
    using ui::CharCase;
    Label2 = addCaption("Label2", QStringLiteral("Nome"), 8, 24);
    DBEdit1 = addEdit(Label2, "DBEdit1", "Nome", {8, 40, 289, 21}, CharCase::Upper);
    Label3 = addCaption("Label3", QStringLiteral("Data de Nasc."), 304, 24);
    DBEdit2 = addEdit(Label3, "DBEdit2", "Data", {304, 40, 81, 21}, CharCase::Normal, 10);
    Label4 = addCaption("Label4", QStringLiteral("CPF"), 8, 64);
    // A CPF written with its punctuation has 14 characters: 11 digits, two dots and a dash.
    DBEdit3 = addEdit(Label4, "DBEdit3", "CPF", {8, 80, 121, 21}, CharCase::Normal, 14);
    Label5 = addCaption("Label5", QStringLiteral("Endereço"), 136, 64);
    DBEdit4 = addEdit(Label5, "DBEdit4", "Endereco", {136, 80, 249, 21}, CharCase::Upper);
    Label6 = addCaption("Label6", QStringLiteral("Cidade"), 8, 104);
    DBEdit5 = addEdit(Label6, "DBEdit5", "Cidade", {8, 120, 209, 21}, CharCase::Upper);
    Label7 = addCaption("Label7", QStringLiteral("Estado"), 224, 104);
    DBEdit6 = addEdit(Label7, "DBEdit6", "Estado", {224, 120, 33, 21}, CharCase::Upper);
    Label8 = addCaption("Label8", QStringLiteral("Cep"), 264, 104);
    // Nine characters hold the eight digits of a CEP and its dash.
    DBEdit7 = addEdit(Label8, "DBEdit7", "Cep", {264, 120, 73, 21}, CharCase::Normal, 9);

    finishLayout({DBEdit1, DBEdit2, DBEdit3, DBEdit4, DBEdit5, DBEdit6, DBEdit7, DBNavigator1});
}
