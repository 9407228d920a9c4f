/*
 * Fills in the film register on top of RegisterForm: its table and data source, the places of the
 * shared controls, and a caption and box for each field. The base constructor runs first and makes
 * the shared controls; this one adds the rest and ends with finishLayout.
 */
#include "UnitFilme.h"

TFrmFilme *FrmFilme = nullptr;

namespace {
// Rectangles are left, top, width, height. The navigator ends at 8 + 224 = 232, where "Novo"
// starts, and 232 + 73 = 305 starts "Excluir", so changing one width means moving its right-hand
// neighbours.
const RegisterForm::Layout filmeLayout{
    "Zendra II - Cadastro de filmes",
    {474, 251},
    {8, 184, 224, 25},
    {232, 184, 73, 25},
    {305, 184, 72, 25},
    {378, 184, 79, 25},
};
} // namespace

TFrmFilme::TFrmFilme(QWidget *parent)
    : RegisterForm(filmeLayout, &TDTModulo::TblFilme1, &TDTModulo::DtsFilme1, parent)
{
    using ui::CharCase;
    Label2 = addCaption("Label2", QStringLiteral("Título"), 8, 32);
    DBEdit1 = addEdit(Label2, "DBEdit1", "Titulo", {96, 24, 289, 21}, CharCase::Upper);
    Label3 = addCaption("Label3", QStringLiteral("Data de Lanç."), 8, 56);
    // Ten characters hold a date with a four-digit year, such as 31/12/1999.
    DBEdit2 = addEdit(Label3, "DBEdit2", "Data", {96, 48, 81, 21}, CharCase::Normal, 10);
    Label4 = addCaption("Label4", QStringLiteral("Duração"), 8, 80);
    DBEdit3 = addEdit(Label4, "DBEdit3", "Duracao", {96, 72, 41, 21}, CharCase::Upper, 5);
    Label5 = addCaption("Label5", QStringLiteral("Distribuidora"), 8, 104);
    DBEdit4 = addEdit(Label5, "DBEdit4", "Distribuidora", {96, 96, 289, 21}, CharCase::Upper);
    Label6 = addCaption("Label6", QStringLiteral("Categoria"), 8, 128);
    DBComboBox1 = addComboBox(
        Label6, "DBComboBox1", "Categoria", {96, 120, 145, 21},
        {QStringLiteral("PROMOÇÃO"), QStringLiteral("COMUM"), QStringLiteral("LANÇAMENTO")});
    Label7 = addCaption("Label7", QStringLiteral("Gênero"), 8, 152);
    DBComboBox2 =
        addComboBox(Label7, "DBComboBox2", "Genero", {96, 144, 145, 21},
                    {QStringLiteral("AÇÃO"), QStringLiteral("AVENTURA"), QStringLiteral("COMÉDIA"),
                     QStringLiteral("DRAMA"), QStringLiteral("ROMANCE"), QStringLiteral("PORNO"),
                     QStringLiteral("TERROR")});

    // The order is not that of the numbers: the navigator stands between the last edit box and the
    // first drop-down box. Focus starts in the title.
    finishLayout({DBEdit1, DBEdit2, DBEdit3, DBEdit4, DBNavigator1, DBComboBox1, DBComboBox2});
}
