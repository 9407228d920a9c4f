#include "UnitSenha.h"

#include "LabelFit.h"
#include "core/OperatorCode.h"
#include "core/Settings.h"
#include "store/Clock.h"
#include "ui/Accessible.h"
#include "ui/Pictures.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>

TFrmSenha *FrmSenha = nullptr;

namespace {

// The code box masks every character with "*", whatever the desktop style uses.
class StarMaskStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        if (hint == SH_LineEdit_PasswordMaskDelay)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QLabel *titleLabel(QWidget *parent, int left, int top, const QColor &colour)
{
    auto *label = new QLabel(QStringLiteral("Zendra II"), parent);
    label->setFont(ui::defaultFont());
    ui::setTextColour(label, colour);
    label->setGeometry(left, top, 69, 24);
    fitTitleFont(label, 19);
    return label;
}

} // namespace

TFrmSenha::TFrmSenha(QWidget *parent) : ui::Form(parent)
{
    setEnterIgnored(true);
    setObjectName(QStringLiteral("FrmSenha"));
    setWindowTitle(QStringLiteral("Zendra II Controle de Usuário"));
    // A title bar and a sizing frame, but no system menu and no boxes.
    setBorderIcons(BorderIcons::None);
    setOuterSize(250, 165);
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(250 - frameWidth, 165 - frameHeight);
    setSizeGripEnabled(false);
    m_bevel = addBevel();

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(8, 8, 43, 39);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setPixmap(ui::operatorEmblem());

    Label1 = titleLabel(this, 56, 8, Qt::black);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = titleLabel(this, 57, 7, QColor(0, 128, 128));
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAttribute(Qt::WA_TranslucentBackground);

    Label3 = addLabel(QStringLiteral("Usuário"), 56, 32);
    Label3->setObjectName(QStringLiteral("Label3"));

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(56, 48, 121, 21);
    QFont bold = ui::defaultFont();
    bold.setBold(true);
    Edit1->setFont(bold);
    auto *mask = new StarMaskStyle;
    mask->setParent(Edit1);
    Edit1->setStyle(mask);
    Edit1->setEchoMode(QLineEdit::Password);
    ui::labelFor(Label3, Edit1);
    // A pasted novel is cut rather than hashed.
    Edit1->setMaxLength(core::operatorCode::maximumLength);

    Label4 = addLabel(QStringLiteral("Data:"), 56, 72);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label5 = addLabel(QStringLiteral("00/00/0000"), 88, 72, 69, 13);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setFont(bold);

    BitBtn1 = new QPushButton(QStringLiteral("&Confirmar"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(8, 104, 105, 25);
    BitBtn2 = new QPushButton(QStringLiteral("&Cancelar"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(128, 104, 105, 25);
    // Neither is the default: Enter does nothing.
    for (QPushButton *button : {BitBtn1, BitBtn2}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    setTabOrder(Edit1, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    Edit1->setFocus();

    connect(BitBtn1, &QPushButton::clicked, this, &TFrmSenha::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFrmSenha::BitBtn2Click);
    FormCreate();
}

void TFrmSenha::FormCreate()
{
    Label5->setText(store::today().toString(QStringLiteral("dd/MM/yyyy")));
}

void TFrmSenha::BitBtn1Click()
{
    const core::Settings &settings = core::settings();
    const auto check = core::operatorCode::check(Edit1->text(), settings.operatorCodeHash);
    if (!check.matches)
        return;
    if (check.needsRehash && !settings.path.isEmpty())
        upgradeStoredHash(Edit1->text());
    accept();
}

// A code kept in the older, weaker form is hashed anew while it is known;
// if the file cannot be written the old hash stays and still opens.
void TFrmSenha::upgradeStoredHash(const QString &code)
{
    core::Settings settings = core::settings();
    const QString fresh = core::operatorCode::hash(code);
    if (core::operatorCode::store(settings.path, fresh)) {
        settings.operatorCodeHash = fresh;
        core::setSettings(settings);
    }
}

void TFrmSenha::BitBtn2Click()
{
    // Start-up ends the program on any outcome but accepted.
    reject();
}

void TFrmSenha::resizeEvent(QResizeEvent *event)
{
    // The bevel fills the client area also when the frame is dragged.
    m_bevel->setGeometry(rect());
    ui::Form::resizeEvent(event);
}
