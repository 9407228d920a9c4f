#pragma once

#include <QSizeF>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// A sheet of sticky labels as sold at stationers': its paper and the grid of
// its labels, in millimetres from the paper's top-left corner.
struct SheetType
{
    QString name;
    QSizeF paper;
    int columns = 0;
    int rows = 0;
    double labelWidth = 0;
    double labelHeight = 0;
    double pitchAcross = 0; // from one label's left edge to the next one's
    double pitchDown = 0;
    double topMargin = 0;
    double leftMargin = 0;

    // Room for a bar code a reader takes and a line of title under it.
    static constexpr double minLabelWidth = 30;
    static constexpr double minLabelHeight = 15;

    int labelsPerSheet() const { return columns * rows; }
    // Empty when every label lies on the paper without overlapping its
    // neighbours, else what is wrong, in the operator's words.
    QString problem() const;
};

// The sheets the program knows, then those a shop adds to ZendraII.ini:
//
//   [Folha NOME]
//   Papel=Carta | A4            (or Largura/Altura of the paper: LarguraPapel, AlturaPapel)
//   Colunas=3
//   Linhas=10
//   Largura=66,7                (of a label; a dot or a comma before the decimals)
//   Altura=25,4
//   PassoHorizontal=69,85
//   PassoVertical=25,4
//   MargemSuperior=12,7
//   MargemEsquerda=4,8
//
// A section of the ini with a known name replaces the shipped sheet.
class SheetTypes
{
public:
    static constexpr const char *defaultName = "6180";

    static std::vector<SheetType> builtIn();
    // The shipped sheets with the ini's own. A section that cannot be used is
    // left out, with a message in problems().
    static SheetTypes load(const QString &iniPath);

    const std::vector<SheetType> &all() const { return m_types; }
    std::optional<SheetType> find(const QString &name) const; // any case
    QStringList names() const;
    const QStringList &problems() const { return m_problems; }

private:
    std::vector<SheetType> m_types;
    QStringList m_problems;
};
