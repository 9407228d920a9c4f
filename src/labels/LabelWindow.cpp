/*
 * Lets the operator choose which film labels or member cards to print and shows them in the print
 * preview. One class serves both: m_kind picks the texts, the data set and the code format, and
 * the sheet controls are made for films only. The Visualizar button runs buildPages(), which turns
 * the checked radio button into a list of codes, gets the entries from the data set and lays out
 * the pages, and then opens a preview with them. What stops the building, such as a code list that
 * cannot be parsed, is thrown as a PrintError up to the ui::guard around the click.
 */
#include "LabelWindow.h"

#include "core/Settings.h"
#include "preview/PreviewWindow.h"
#include "printing/PageStore.h"
#include "printing/PrintError.h"
#include "reports/LabelData.h"
#include "store/DataSet.h"
#include "store/Field.h"
#include "store/UnitModulo.h"
#include "ui/Guarded.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace labels {

namespace {

// The literals are UTF-8 and must be read with QString::fromUtf8(); an & marks the shortcut
// letter.
struct Texts
{
    const char *caption;
    const char *current;
    const char *chosen;
    const char *all;
    const char *noCurrent;
};

const Texts &textsOf(LabelKind kind)
{
    static const Texts films{"Zendra II - Etiquetas de Filmes", "O filme &atual",
                             "Os filmes de &códigos:", "&Todos os filmes",
                             "Não há filme atual: escolha um filme no cadastro ou digite os códigos."};
    static const Texts members{"Zendra II - Cartões de Sócio", "O sócio &atual",
                               "Os sócios de &códigos:", "&Todos os sócios",
                               "Não há sócio atual: escolha um sócio no cadastro ou digite os códigos."};
    return kind == LabelKind::Films ? films : members;
}

// Up to five significant digits with a decimal comma: 63.5 becomes "63,5" and 210 stays "210".
QString mm(double v)
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(v, 'g', 5);
}

} // namespace

LabelWindow::LabelWindow(LabelKind kind, QWidget *parent)
    : ui::Form(parent), m_kind(kind),
      m_sheets(SheetTypes::load(core::Settings::defaultPath()))
{
    const Texts &t = textsOf(kind);
    const bool films = kind == LabelKind::Films;
    setWindowTitle(QString::fromUtf8(t.caption));
    setOuterSize(440, films ? 282 : 176);

    auto *which = new QGroupBox(QStringLiteral("Imprimir"), this);
    which->setGeometry(8, 8, 416, 100);
    RadioAtual = new QRadioButton(QString::fromUtf8(t.current), which);
    RadioAtual->setObjectName(QStringLiteral("RadioAtual"));
    RadioAtual->setGeometry(10, 18, 396, 20);
    RadioCodigos = new QRadioButton(QString::fromUtf8(t.chosen), which);
    RadioCodigos->setObjectName(QStringLiteral("RadioCodigos"));
    RadioCodigos->setGeometry(10, 44, 160, 20);
    EditCodigos = new QLineEdit(which);
    EditCodigos->setGeometry(172, 43, 234, 22);
    EditCodigos->setPlaceholderText(QStringLiteral("3, 7, 12-15"));
    RadioTodos = new QRadioButton(QString::fromUtf8(t.all), which);
    RadioTodos->setObjectName(QStringLiteral("RadioTodos"));
    RadioTodos->setGeometry(10, 70, 396, 20);
    RadioAtual->setChecked(true);
    // Typing codes selects their radio button, and selecting it moves the focus to the field. The
    // two do not chase each other, since checking a checked button emits nothing.
    connect(EditCodigos, &QLineEdit::textEdited, RadioCodigos, [this] { RadioCodigos->setChecked(true); });
    connect(RadioCodigos, &QRadioButton::toggled, EditCodigos, [this](bool on) {
        if (on)
            EditCodigos->setFocus();
    });

    // The top of the next row, moved on as rows are added: the buttons land at 116 for members and
    // at 216 for films (116 + 66 + 34).
    int top = 116;
    if (films) {
        addLabel(QStringLiteral("Fol&ha:"), 8, top + 4)->setBuddy(ComboFolha = new QComboBox(this));
        ComboFolha->setGeometry(130, top, 294, 22);
        for (const SheetType &s : m_sheets.all())
            ComboFolha->addItem(s.name);
        // findText() gives -1 when the default sheet is not in the list; the first one is then
        // chosen.
        ComboFolha->setCurrentIndex(
            std::max(0, ComboFolha->findText(QLatin1String(SheetTypes::defaultName))));
        LabelFolha = addLabel(QString(), 130, top + 26, 294, 34);
        LabelFolha->setWordWrap(true);
        top += 66;
        addLabel(QStringLiteral("Começar na &etiqueta:"), 8, top + 4)
            ->setBuddy(SpinInicio = new QSpinBox(this));
        SpinInicio->setGeometry(130, top, 70, 22);
        connect(ComboFolha, &QComboBox::currentIndexChanged, this, &LabelWindow::sheetChanged);
        // The selection above came before the connection, so the description and the spin range
        // are set once by hand. LabelFolha and SpinInicio must exist by now.
        sheetChanged();
        top += 34;
    }
    BtnVisualizar = new QPushButton(QStringLiteral("&Visualizar"), this);
    BtnVisualizar->setGeometry(254, top, 82, 26);
    BtnVisualizar->setDefault(true);
    BtnFechar = new QPushButton(QStringLiteral("&Fechar"), this);
    BtnFechar->setGeometry(342, top, 82, 26);
    connect(BtnVisualizar, &QPushButton::clicked, this, ui::guard(this, &LabelWindow::BtnVisualizarClick));
    connect(BtnFechar, &QPushButton::clicked, this, &QDialog::reject);
}

LabelWindow::~LabelWindow() = default;

// Throws when there is no data module, so describeCurrent() tests DTModulo before calling it. The
// casts give both branches of the conditional one type.
store::DataSet &LabelWindow::dataSet() const
{
    if (!DTModulo)
        throw printing::PrintError(QStringLiteral("As tabelas não estão abertas."));
    return m_kind == LabelKind::Films ? static_cast<store::DataSet &>(DTModulo->TblFilme1)
                                      : static_cast<store::DataSet &>(DTModulo->TblSocio1);
}

void LabelWindow::showEvent(QShowEvent *event)
{
    ui::Form::showEvent(event);
    describeCurrent();
}

// The current record named beside its choice, as the operator last left it.
void LabelWindow::describeCurrent()
{
    // Starts from the plain caption each time, so showing the window again does not add a second
    // name.
    QString text = QString::fromUtf8(textsOf(m_kind).current);
    if (DTModulo) {
        store::DataSet &set = dataSet();
        if (set.active() && !set.isEmpty()) {
            const bool films = m_kind == LabelKind::Films;
            const qint64 code =
                (films ? DTModulo->TblFilme1Codigo : DTModulo->TblSocio1Codigo)->asInteger();
            QString name =
                (films ? DTModulo->TblFilme1Titulo : DTModulo->TblSocio1Nome)->value().toString();
            // An & in the name is doubled, or the button would take it as a shortcut mark: "A & B"
            // is set as "A && B". Both values go into one arg() call, so a %1 inside a name stays
            // plain text.
            text += QStringLiteral(" (%1 - %2)").arg(m_kind == LabelKind::Films ? filmLabelCode(code)
                                                                                : memberLabelCode(code),
                                                     name.replace(QLatin1Char('&'), QStringLiteral("&&")));
        }
    }
    RadioAtual->setText(text);
}

void LabelWindow::sheetChanged()
{
    const std::optional<SheetType> s = m_sheets.find(ComboFolha->currentText());
    // A name that is not found leaves the description and the range as they were.
    if (!s)
        return;
    LabelFolha->setText(QStringLiteral("%1 × %2 etiquetas de %3 × %4 mm, papel %5 × %6 mm")
                            .arg(s->columns)
                            .arg(s->rows)
                            .arg(mm(s->labelWidth), mm(s->labelHeight), mm(s->paper.width()),
                                 mm(s->paper.height())));
    // Lowering the maximum lowers the value too: with 30 entered, changing to a sheet of 21 labels
    // leaves 21.
    SpinInicio->setRange(1, s->labelsPerSheet());
}

printing::PreparedPages LabelWindow::buildPages()
{
    store::DataSet &set = dataSet();
    // Stays empty when RadioTodos is checked, which is how the whole table is asked for.
    QList<qint64> codes;
    if (RadioAtual->isChecked()) {
        if (!set.active() || set.isEmpty())
            throw printing::PrintError(QString::fromUtf8(textsOf(m_kind).noCurrent));
        // Comes before the code is read, so the code is that of the record as it stands
        // afterwards.
        set.settle();
        codes << (m_kind == LabelKind::Films ? DTModulo->TblFilme1Codigo
                                             : DTModulo->TblSocio1Codigo)
                     ->asInteger();
    } else if (RadioCodigos->isChecked()) {
        QString error;
        const auto typed = parseCodeList(EditCodigos->text(), &error);
        if (!typed) {
            // Puts the cursor back in the field to be corrected before the parser's message goes
            // up.
            EditCodigos->setFocus();
            throw printing::PrintError(error);
        }
        codes = *typed;
    }
    // Members leave here, because ComboFolha and SpinInicio are made only for films and must not
    // be touched for them.
    if (m_kind == LabelKind::Members)
        return memberCards(shopName(core::Settings::defaultPath()), memberEntries(set, codes));
    const std::optional<SheetType> sheet = m_sheets.find(ComboFolha->currentText());
    if (!sheet)
        throw printing::PrintError(QStringLiteral("Escolha o tipo de folha."));
    return filmLabels(*sheet, SpinInicio->value(), filmEntries(set, codes));
}

void LabelWindow::BtnVisualizarClick()
{
    printing::PageStore pages;
    // Building comes first: if it throws, a preview already open stays as it was.
    pages.reset(buildPages());
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (m_preview)
        m_preview->close();
    auto *window = new printing::PreviewWindow(this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // The title must be read before pages is moved into the window below.
    window->setWindowTitle(pages.header().title);
    window->setPrinter(m_printer.get());
    window->showPages(std::move(pages));
    // Remembered so that the next click can close this preview before opening another.
    m_preview = window;
    window->showMaximized();
}

} // namespace labels
