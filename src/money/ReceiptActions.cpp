/*
 * Turns requests from the counter's windows into reports and opens them in the preview. Both ways
 * fill a ReportRequest with the ledger, the shop's settings and a paper, let a report kind make
 * the report, and preview it. The receipt takes its paper from the settings; the closing asks for
 * day, opening float and paper first.
 */
#include "ReceiptActions.h"

#include "MoneyParts.h"
#include "core/Settings.h"
#include "preview/ReportPreview.h"
#include "printing/Report.h"
#include "reports/ReportKinds.h"
#include "store/Clock.h"
#include "store/Money.h"
#include "store/UnitModulo.h"
#include "ui/MessageBoxes.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLineEdit>

namespace money {

core::ShopSettings shopSettings()
{
    // Those beside the tables, else the settings in force.
    const QString beside =
        DTModulo && !DTModulo->directory().isEmpty()
            ? QDir(DTModulo->directory()).filePath(QStringLiteral("ZendraII.ini"))
            : QString();
    // An empty path means no data module or no folder. Then, or when the folder holds no
    // ZendraII.ini, the default path is used.
    return core::ShopSettings::load(!beside.isEmpty() && QFileInfo::exists(beside)
                                        ? beside
                                        : core::Settings::defaultPath());
}

void previewReceipt(qint64 controle, std::optional<qint64> payment)
{
    ReportRequest request;
    request.ledger = &ledger();
    request.shop = shopSettings();
    request.paper = request.shop.receipt;
    request.controle = controle;
    // Without a value the request is for the whole rental instead of one payment.
    request.payment = payment;
    const std::unique_ptr<printing::Report> report = reportkind::recibo.make(request);
    printing::ReportPreview::of(*report).Preview();
}

void askAndPreviewClosing(QWidget *parent)
{
    const QString caption = QStringLiteral("Zendra II - Fechamento do caixa");
    const core::ShopSettings shop = shopSettings();
    // The dialog lives on the stack until the function ends, so its fields can still be read after
    // exec returns.
    QDialog ask(parent);
    ask.setObjectName(QStringLiteral("FrmFechamento"));
    ask.setWindowTitle(caption);
    auto *form = new QFormLayout(&ask);
    auto *day = new QDateEdit(store::today(), &ask);
    day->setObjectName(QStringLiteral("EdtDia"));
    day->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    day->setCalendarPopup(true);
    auto *openingFloat = new QLineEdit(store::money::formatAmount(0), &ask);
    openingFloat->setObjectName(QStringLiteral("EdtFundo"));
    auto *paper = new QComboBox(&ask);
    paper->setObjectName(QStringLiteral("CboPapel"));
    paper->addItems({QStringLiteral("Rolo de 80 mm"), QStringLiteral("A4")});
    // Index 0 is the roll and 1 is A4, in the order the items were added; the request below reads
    // the index back the same way, so the three places change together.
    paper->setCurrentIndex(shop.receipt == core::ReceiptPaper::A4 ? 1 : 0);
    form->addRow(QStringLiteral("&Dia"), day);
    form->addRow(QStringLiteral("&Fundo de caixa"), openingFloat);
    form->addRow(QStringLiteral("&Papel"), paper);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &ask);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &ask, &QDialog::reject);
    // OK doesn't close the dialog by itself: an amount that fails to parse is told and leaves it
    // open for correction, with the focus on the field.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &ask, [&] {
        const store::money::Parsed amount = store::money::parseAmount(openingFloat->text());
        if (!amount.amount) {
            openingFloat->setFocus();
            ui::warningBox(amount.error + QLatin1Char('.'), caption);
            return;
        }
        ask.accept();
    });
    if (ask.exec() != QDialog::Accepted)
        return;
    ReportRequest request;
    request.ledger = &ledger();
    request.shop = shop;
    request.day = day->date();
    // The value can be taken without a test because the dialog is accepted only after this same
    // text has parsed.
    request.openingFloat = *store::money::parseAmount(openingFloat->text()).amount;
    // The choice goes into this request alone; the shop's settings keep their own paper.
    request.paper =
        paper->currentIndex() == 1 ? core::ReceiptPaper::A4 : core::ReceiptPaper::Roll80mm;
    const std::unique_ptr<printing::Report> report = reportkind::caixa.make(request);
    printing::ReportPreview::of(*report).Preview();
}

} // namespace money
