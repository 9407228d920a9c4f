/*
 * Runs the counter from one scan box, in a rental mode and a return mode. scanEntered reads the
 * text and sends it on by mode and step: first a member, then films, or for a return the film that
 * leads to its open rental. What was read waits in m_member, m_films and m_return, and the show
 * and refresh methods redraw the window from them. The rental or return is written at confirm; a
 * contact is saved apart, at once. Code that changes the waiting data must redraw after it, and
 * back readies the box for the next scan.
 */
#include "CounterWindow.h"

#include "CopiesWindow.h"
#include "MemberChoice.h"
#include "core/Cpf.h"
#include "store/Clock.h"
#include "store/UnitModulo.h"
#include "ui/Guarded.h"
#include "ui/MessageBoxes.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>

namespace counter {

namespace {
const QString title = QStringLiteral("Zendra II - Balcão");

QString dateText(const QDate &d)
{
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

// A label that names its control for screen readers and gives it an accelerator.
QLabel *labelFor(const QString &text, QWidget *control)
{
    auto *label = new QLabel(text);
    label->setBuddy(control);
    control->setAccessibleName(QString(text).remove(QLatin1Char('&')));
    return label;
}

QPushButton *button(const QString &text, const QString &name)
{
    auto *b = new QPushButton(text);
    b->setObjectName(name);
    b->setAccessibleName(QString(text).remove(QLatin1Char('&')));
    // Enter belongs to the scan box, never to a default button.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}
} // namespace

// Each call makes a new store on the data module's engine, and the caller owns it. It throws when
// the module or its engine is absent, so the handlers here that reach it are connected through
// ui::guard or ui::guarded.
std::unique_ptr<store::CounterStore> openShop()
{
    if (!DTModulo || !DTModulo->TblAlug1.engine())
        throw store::DataError(QStringLiteral("Os dados da locadora não estão abertos"));
    return std::make_unique<store::CounterStore>(*DTModulo->TblAlug1.engine());
}

// Builds the controls, lays them out, connects them and then clears the state. money must not be
// null: a shop without prices passes a NoMoney.
CounterWindow::CounterWindow(std::shared_ptr<CounterMoney> money, QWidget *parent)
    : ui::Form(parent), m_money(std::move(money))
{
    setObjectName(QStringLiteral("FrmBalcao"));
    setWindowTitle(title);
    setBorderIcons(BorderIcons::CloseOnly);
    setOuterSize(640, 540);

    RentalButton = button(QStringLiteral("&Aluguel (F5)"), QStringLiteral("RentalButton"));
    ReturnButton = button(QStringLiteral("&Devolução (F6)"), QStringLiteral("ReturnButton"));
    for (QPushButton *b : {RentalButton, ReturnButton}) {
        b->setCheckable(true);
        b->setFocusPolicy(Qt::NoFocus);
    }
    ScanBox = new QLineEdit;
    ScanBox->setObjectName(QStringLiteral("ScanBox"));
    QFont big = ScanBox->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    ScanBox->setFont(big);
    StepText = new QLabel;
    StepText->setObjectName(QStringLiteral("StepText"));
    MemberText = new QLabel;
    MemberText->setObjectName(QStringLiteral("MemberText"));
    MemberText->setAccessibleName(QStringLiteral("Sócio"));
    MemberText->setWordWrap(true);
    MemberText->setTextInteractionFlags(Qt::TextSelectableByKeyboard);
    WarningText = new QLabel;
    WarningText->setObjectName(QStringLiteral("WarningText"));
    WarningText->setAccessibleName(QStringLiteral("Aviso"));
    WarningText->setWordWrap(true);
    ui::setTextColour(WarningText, Qt::red, true);
    PhoneBox = new QLineEdit;
    PhoneBox->setObjectName(QStringLiteral("PhoneBox"));
    PhoneBox->setMaxLength(20);
    EmailBox = new QLineEdit;
    EmailBox->setObjectName(QStringLiteral("EmailBox"));
    EmailBox->setMaxLength(60);
    ContactButton = button(QStringLiteral("&Gravar contato"), QStringLiteral("ContactButton"));
    FilmGrid = new QTableWidget(0, 5);
    FilmGrid->setObjectName(QStringLiteral("FilmGrid"));
    FilmGrid->setAccessibleName(QStringLiteral("Filmes"));
    FilmGrid->setHorizontalHeaderLabels({QStringLiteral("Código"), QStringLiteral("Título"),
                                         QStringLiteral("Categoria"), QStringLiteral("Preço"),
                                         QStringLiteral("Na prateleira")});
    FilmGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FilmGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FilmGrid->setFocusPolicy(Qt::NoFocus);
    FilmGrid->verticalHeader()->hide();
    FilmGrid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    DueDateBox = new QLineEdit;
    DueDateBox->setObjectName(QStringLiteral("DueDateBox"));
    // A 0 in the mask lets a digit be left out, so an unfinished date can reach confirmRental,
    // which checks it.
    DueDateBox->setInputMask(QStringLiteral("00/00/0000;_"));
    DueDateBox->setMaximumWidth(110);
    TotalText = new QLabel;
    TotalText->setObjectName(QStringLiteral("TotalText"));
    TotalText->setAccessibleName(QStringLiteral("Total"));
    ResultText = new QLabel;
    ResultText->setObjectName(QStringLiteral("ResultText"));
    ResultText->setAccessibleName(QStringLiteral("Resultado"));
    ResultText->setWordWrap(true);
    ResultText->setMinimumHeight(48);
    ResultText->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    QFont bold = ResultText->font();
    bold.setBold(true);
    ResultText->setFont(bold);
    ConfirmButton = button(QStringLiteral("&Confirmar (F10)"), QStringLiteral("ConfirmButton"));
    CopiesButton = button(QStringLiteral("Cópias do fil&me..."), QStringLiteral("CopiesButton"));
    CloseButton = button(QStringLiteral("&Fechar"), QStringLiteral("CloseButton"));

    auto *layout = new QVBoxLayout(this);
    auto *modes = new QHBoxLayout;
    modes->addWidget(RentalButton);
    modes->addWidget(ReturnButton);
    modes->addStretch();
    layout->addLayout(modes);
    auto *scanRow = new QHBoxLayout;
    scanRow->addWidget(labelFor(QStringLiteral("Códig&o lido ou digitado:"), ScanBox));
    scanRow->addWidget(ScanBox, 1);
    layout->addLayout(scanRow);
    layout->addWidget(StepText);
    layout->addWidget(MemberText);
    layout->addWidget(WarningText);
    auto *contact = new QHBoxLayout;
    contact->addWidget(labelFor(QStringLiteral("&Telefone:"), PhoneBox));
    contact->addWidget(PhoneBox);
    contact->addWidget(labelFor(QStringLiteral("&E-mail:"), EmailBox));
    contact->addWidget(EmailBox, 1);
    contact->addWidget(ContactButton);
    layout->addLayout(contact);
    layout->addWidget(FilmGrid, 1);
    auto *due = new QHBoxLayout;
    due->addWidget(labelFor(QStringLiteral("Devolução &prevista:"), DueDateBox));
    due->addWidget(DueDateBox);
    due->addStretch();
    due->addWidget(TotalText);
    layout->addLayout(due);
    layout->addWidget(ResultText);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ConfirmButton);
    buttons->addWidget(CopiesButton);
    buttons->addStretch();
    buttons->addWidget(CloseButton);
    layout->addLayout(buttons);

    connect(ScanBox, &QLineEdit::returnPressed, this, ui::guard(this, &CounterWindow::scanEntered));
    connect(RentalButton, &QPushButton::clicked, this, [this] { ui::guarded([&] { setMode(Mode::Rental); }); });
    connect(ReturnButton, &QPushButton::clicked, this, [this] { ui::guarded([&] { setMode(Mode::Return); }); });
    connect(ConfirmButton, &QPushButton::clicked, this, ui::guard(this, &CounterWindow::confirm));
    connect(CopiesButton, &QPushButton::clicked, this, ui::guard(this, &CounterWindow::openCopies));
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
    connect(ContactButton, &QPushButton::clicked, this, ui::guard(this, &CounterWindow::saveContact));
    connect(PhoneBox, &QLineEdit::returnPressed, this, ui::guard(this, &CounterWindow::saveContact));
    connect(EmailBox, &QLineEdit::returnPressed, this, ui::guard(this, &CounterWindow::saveContact));
    // textEdited fires for typing and not for setText, so the dates refreshDueDate writes do not
    // count as typed.
    connect(DueDateBox, &QLineEdit::textEdited, this, [this] { m_dueTyped = true; });
    connect(DueDateBox, &QLineEdit::returnPressed, this, [this] { back(); });
    auto key = [this](QKeySequence sequence, void (CounterWindow::*handler)()) {
        auto *shortcut = new QShortcut(sequence, this);
        connect(shortcut, &QShortcut::activated, this, ui::guard(this, handler));
    };
    key(Qt::Key_F10, &CounterWindow::confirm);
    key(Qt::Key_Escape, &CounterWindow::undoStep);
    auto *f5 = new QShortcut(Qt::Key_F5, this);
    connect(f5, &QShortcut::activated, this, [this] { ui::guarded([&] { setMode(Mode::Rental); }); });
    auto *f6 = new QShortcut(Qt::Key_F6, this);
    connect(f6, &QShortcut::activated, this, [this] { ui::guarded([&] { setMode(Mode::Return); }); });

    // With nothing read yet this asks neither the shop nor m_money, so the window can be built
    // without opening a store.
    clearAll();
}

CounterWindow::~CounterWindow() = default;

QDate CounterWindow::today() const
{
    return store::today();
}

store::CounterStore &CounterWindow::shop()
{
    // A store of its own per data module: a test or a restart may build another.
    if (!m_store || m_storeOf != DTModulo) {
        // Dropped first: if openShop throws, m_store stays empty and the next call tries again
        // instead of using a store of the former module.
        m_store.reset();
        m_store = openShop();
        m_storeOf = DTModulo;
    }
    return *m_store;
}

// Puts in a ready-made store and ties it to the present data module, so shop keeps it until that
// module changes. A null one makes shop open its own at the next call.
void CounterWindow::useShop(std::unique_ptr<store::CounterStore> shop)
{
    m_store = std::move(shop);
    m_storeOf = DTModulo;
}

void CounterWindow::showEvent(QShowEvent *event)
{
    ui::Form::showEvent(event);
    back();
}

// Ends a step by emptying the scan box and giving it the focus. Text still in the box is lost, so
// it must be copied out before this runs.
void CounterWindow::back()
{
    ScanBox->clear();
    // After a question or a choice the window may not be active again by itself.
    if (isVisible() && !isActiveWindow())
        activateWindow();
    ScanBox->setFocus();
}

void CounterWindow::say(const QString &text, bool bad)
{
    ResultText->setText(text);
    ui::setTextColour(ResultText, bad ? QColor(Qt::red) : QColor(Qt::darkBlue), true);
}

// Drops the rental or return in progress without asking. m_mode is set first because clearAll
// checks the buttons and draws the prompts by it.
void CounterWindow::setMode(Mode mode)
{
    m_mode = mode;
    clearAll();
    say(mode == Mode::Rental ? QStringLiteral("Aluguel: leia o cartão do sócio.")
                             : QStringLiteral("Devolução: leia o filme devolvido."));
    back();
}

// Forgets the step in progress and redraws. The data goes first, since the redraws read it.
// m_mode, m_lastFilm and the last message stay, so the copies button keeps its film after a rental
// is stored.
void CounterWindow::clearAll()
{
    m_member.reset();
    m_films.clear();
    m_return.reset();
    m_dueTyped = false;
    // Set for both: a click toggles a checkable button, and a second click on the current mode
    // would otherwise leave it unchecked.
    RentalButton->setChecked(m_mode == Mode::Rental);
    ReturnButton->setChecked(m_mode == Mode::Return);
    DueDateBox->setEnabled(m_mode == Mode::Rental);
    showMember();
    showContact(std::nullopt);
    refreshFilms();
    refreshDueDate();
}

// Sends one scan where the mode and step want it. A plain number depends on the step: 45 is a
// member's code while no member is chosen, a film's code after that, and a film's code in a
// return. Film labels before the member, and cards, CPFs or names after one, are refused and
// change nothing.
void CounterWindow::scanEntered()
{
    const QString typed = ScanBox->text();
    const Scan scan = readScan(typed);
    back();
    if (scan.kind == Scan::Kind::Nothing)
        return;
    if (scan.kind == Scan::Kind::Unknown) {
        say(QStringLiteral("Código não reconhecido: \"%1\".").arg(typed.trimmed()), true);
        return;
    }
    if (m_mode == Mode::Return) {
        if (scan.kind == Scan::Kind::Film || scan.kind == Scan::Kind::Number)
            findReturn(scan.code);
        else
            say(QStringLiteral("Na devolução, leia a etiqueta do filme."), true);
        return;
    }
    if (!m_member) {
        if (scan.kind == Scan::Kind::Film)
            say(QStringLiteral("Leia primeiro o cartão do sócio."), true);
        else
            findMember(scan);
        return;
    }
    if (scan.kind == Scan::Kind::Film || scan.kind == Scan::Kind::Number)
        addFilm(scan.code);
    else
        say(QStringLiteral("O sócio deste aluguel já foi lido: leia os filmes, ou Esc para "
                           "trocar o sócio."),
            true);
}

// Looks up by CPF or by name when the scan is one, else by code. One match is taken at once,
// several open a choice, and none or a cancelled choice leaves no member chosen.
void CounterWindow::findMember(const Scan &scan)
{
    std::vector<store::Member> found;
    if (scan.kind == Scan::Kind::Cpf) {
        found = shop().membersByCpf(scan.text);
    } else if (scan.kind == Scan::Kind::Name) {
        found = shop().membersByName(scan.text);
    } else if (const auto m = shop().memberByCode(scan.code)) {
        found.push_back(*m);
    }
    if (found.empty()) {
        say(QStringLiteral("Nenhum sócio encontrado para \"%1\".").arg(scan.text), true);
        return;
    }
    if (found.size() == 1) {
        chooseMember(found.front());
        return;
    }
    MemberChoice choice(found, this);
    if (const std::optional<store::Member> chosen = choice.choose())
        chooseMember(*chosen);
    else
        say(QStringLiteral("Nenhum sócio escolhido."));
    // The choice window had the focus; scanEntered called back before it opened.
    back();
}

// Asks before it takes a member with late rentals or debts. Nothing is assigned until the answer,
// so a no leaves the step unchanged. The figures are kept in m_memberRentals and m_memberOwes, and
// showMember shows those rather than asking again.
void CounterWindow::chooseMember(const store::Member &member)
{
    const store::MemberRentals rentals = shop().rentalsOf(member.name, today());
    const qint64 owed = m_money->owedByMember(member.name);
    QStringList problems;
    if (rentals.late > 0)
        problems << (rentals.late == 1 ? QStringLiteral("tem 1 aluguel atrasado")
                                       : QStringLiteral("tem %1 aluguéis atrasados").arg(rentals.late));
    if (owed > 0)
        problems << QStringLiteral("deve %1").arg(moneyText(owed));
    // With 2 late rentals and 1500 centavos owed, the question after the name reads "tem 2
    // aluguéis atrasados e deve R$ 15,00. Alugar mesmo assim?"
    if (!problems.isEmpty() &&
        !ui::confirmationBox(QStringLiteral("%1 %2. Alugar mesmo assim?")
                                 .arg(member.name, problems.join(QStringLiteral(" e "))),
                             title)) {
        say(QStringLiteral("Aluguel não iniciado para %1.").arg(member.name));
        return;
    }
    m_member = member;
    m_memberRentals = rentals;
    m_memberOwes = owed;
    showMember();
    showContact(member.code);
    refreshDueDate();
    say(QStringLiteral("Sócio %1: leia os filmes.").arg(member.name));
}

// Draws the step, person and warning lines from the state: a member in rental mode, a rental found
// in return mode, or else the prompt for the first scan with the person line empty.
void CounterWindow::showMember()
{
    QStringList warnings;
    if (m_mode == Mode::Rental && m_member) {
        const store::MemberRentals &rentals = m_memberRentals;
        StepText->setText(QStringLiteral("Aluguel: leia os filmes; F10 confirma."));
        MemberText->setText(
            QStringLiteral("Sócio %1: %2%3\nAluguéis em aberto: %4, atrasados: %5. Deve: %6.")
                .arg(m_member->code)
                .arg(m_member->name,
                     m_member->cpf.isEmpty() ? QString() : QStringLiteral(" - CPF ") + m_member->cpf)
                .arg(rentals.open)
                .arg(rentals.late)
                .arg(moneyText(m_memberOwes)));
        if (rentals.late > 0)
            warnings << QStringLiteral("Sócio com aluguel atrasado.");
        // A CPF with an underscore in it is left out of the check-digit warning, as is an empty
        // one.
        if (!m_member->cpf.isEmpty() && !m_member->cpf.contains(QLatin1Char('_')) &&
            !core::cpf::valid(m_member->cpf))
            warnings << QStringLiteral("CPF com dígitos verificadores errados.");
        // The search can find this member too, so the member's own code is skipped.
        if (!core::cpf::digits(m_member->cpf).isEmpty())
            for (const store::Member &other : shop().membersByCpf(m_member->cpf))
                if (other.code != m_member->code)
                    warnings << QStringLiteral("O mesmo CPF está no sócio %1 (%2).")
                                    .arg(other.code)
                                    .arg(other.name);
    } else if (m_mode == Mode::Return && m_return) {
        // Due on the 10th and brought on the 13th makes 3 days; brought on the 8th gives -2, held
        // at 0. Without a valid due date it is 0.
        const int late = m_return->dataPrev.isValid()
                             ? int(std::max<qint64>(0, m_return->dataPrev.daysTo(today())))
                             : 0;
        StepText->setText(QStringLiteral("Devolução: F10 confirma; Esc desfaz."));
        MemberText->setText(
            QStringLiteral("Aluguel %1 de %2: alugado em %3, devolução prevista para %4.\n"
                           "Dias de atraso: %5. Multa: %6. A pagar: %7.")
                .arg(m_return->controle)
                .arg(m_return->socio, dateText(m_return->data), dateText(m_return->dataPrev))
                .arg(late)
                .arg(moneyText(m_money->lateFee(m_return->controle)),
                     moneyText(m_money->owedByRental(m_return->controle))));
        if (late > 0)
            warnings << QStringLiteral("Devolução com atraso.");
    } else {
        StepText->setText(m_mode == Mode::Rental
                              ? QStringLiteral("Aluguel: leia o cartão do sócio (S123), ou digite "
                                               "o código, o CPF ou o início do nome.")
                              : QStringLiteral("Devolução: leia a etiqueta do filme (F45)."));
        MemberText->clear();
    }
    WarningText->setText(warnings.join(QLatin1Char(' ')));
}

// Fills the contact boxes and sets m_contactOf, the member saveContact writes to. It is kept apart
// from m_member because a return has a contact but no chosen member. Passing no member empties the
// boxes and turns them off.
void CounterWindow::showContact(std::optional<qint64> member)
{
    m_contactOf = member;
    const store::Contact contact = member ? shop().contact(*member) : store::Contact{};
    PhoneBox->setText(contact.phone);
    EmailBox->setText(contact.email);
    for (QWidget *w : {static_cast<QWidget *>(PhoneBox), static_cast<QWidget *>(EmailBox),
                       static_cast<QWidget *>(ContactButton)})
        w->setEnabled(member.has_value());
}

void CounterWindow::saveContact()
{
    if (!m_contactOf) {
        back();
        return;
    }
    shop().setContact(*m_contactOf, {PhoneBox->text(), EmailBox->text()});
    say(QStringLiteral("Contato gravado."));
    back();
}

// Explains why no copy is free, from the open rentals given and the list being made here. With
// neither, the shop is said to have no copies of the film.
QString CounterWindow::holdersText(qint64 film, const std::vector<store::OpenRental> &holders) const
{
    QStringList where;
    for (const store::OpenRental &r : holders)
        where << QStringLiteral("no aluguel %1, de %2, com devolução prevista para %3")
                     .arg(r.controle)
                     .arg(r.socio.isEmpty() ? QStringLiteral("sócio não informado") : r.socio,
                          dateText(r.dataPrev));
    for (const Taken &t : m_films)
        if (t.film.code == film) {
            where << QStringLiteral("neste aluguel");
            break;
        }
    if (where.isEmpty())
        return QStringLiteral("Sem cópia disponível: a locadora não tem cópias deste filme.");
    return QStringLiteral("Sem cópia disponível: está ") + where.join(QStringLiteral("; ")) +
           QLatin1Char('.');
}

// Adds one copy of a film to the list. The shelf count comes from the shop and knows nothing of
// this unsaved list, so copies already on it are taken off first. With 2 on the shelf, the first
// copy leaves 1 and the second 0; a third finds 2 - 2 = 0 and needs a yes and the manager's code.
void CounterWindow::addFilm(qint64 code)
{
    const std::optional<store::ShelfFilm> film = shop().film(code);
    if (!film) {
        say(QStringLiteral("Filme %1 não encontrado.").arg(code), true);
        return;
    }
    m_lastFilm = code;
    qint64 taken = 0;
    for (const Taken &t : m_films)
        taken += t.film.code == code ? 1 : 0;
    bool beyond = false;
    if (film->onShelf() - taken <= 0) {
        const QString refusal = holdersText(code, shop().holders(code));
        // The two texts go in with one arg call, so a percent sign in a title is not taken for a
        // place to fill.
        say(QStringLiteral("%1 - %2\n%3").arg(code).arg(film->title, refusal), true);
        // The manager's code is asked for after a yes; either refusal leaves the list unchanged.
        if (!ui::confirmationBox(refusal + QStringLiteral("\nAlugar mesmo assim, com o código do "
                                                          "gerente?"),
                                 title) ||
            !m_money->managerAgrees(QStringLiteral("Alugar %1 sem cópia na prateleira").arg(film->title),
                                    this)) {
            back();
            return;
        }
        beyond = true;
    }
    // The film is copied with its shelf count of this moment, and rows drawn later use that copy;
    // storeRental has the last word when the rental is stored.
    m_films.push_back({*film, beyond});
    refreshFilms();
    refreshDueDate();
    const qint64 left = std::max<qint64>(0, film->onShelf() - taken - 1);
    say(QStringLiteral("%1 - %2: %3 na prateleira depois deste aluguel.")
            .arg(code)
            .arg(film->title)
            .arg(left));
    back();
}

// Builds the grid anew. The total adds up the films that have a price and stays blank when none
// has; returned films show code and title alone.
void CounterWindow::refreshFilms()
{
    FilmGrid->setRowCount(0);
    auto put = [this](int row, int column, const QString &text) {
        FilmGrid->setItem(row, column, new QTableWidgetItem(text));
    };
    qint64 total = 0;
    bool priced = false;
    if (m_mode == Mode::Rental) {
        std::map<qint64, qint64> taken;
        for (const Taken &t : m_films) {
            const int row = FilmGrid->rowCount();
            FilmGrid->insertRow(row);
            // Counts each film's copies down the list: with 2 on the shelf and the film listed
            // twice, its rows show 1 and 0.
            const qint64 left = t.film.onShelf() - ++taken[t.film.code];
            const std::optional<qint64> price = m_money->price(t.film.category);
            if (price) {
                total += *price;
                priced = true;
            }
            put(row, 0, QString::number(t.film.code));
            put(row, 1, t.film.title);
            put(row, 2, t.film.category);
            put(row, 3, price ? moneyText(*price) : QStringLiteral("sem preço"));
            put(row, 4, t.beyondShelf ? QStringLiteral("nenhuma (gerente)")
                                      : QString::number(std::max<qint64>(0, left)));
        }
    } else if (m_return) {
        for (const store::OpenRental::Film &f : m_return->films) {
            const int row = FilmGrid->rowCount();
            FilmGrid->insertRow(row);
            put(row, 0, QString::number(f.code));
            put(row, 1, f.title);
        }
    }
    if (FilmGrid->rowCount() > 0)
        FilmGrid->selectRow(FilmGrid->rowCount() - 1);
    TotalText->setText(priced ? QStringLiteral("Total: %1").arg(moneyText(total)) : QString());
    CopiesButton->setEnabled(m_lastFilm > 0);
}

// Proposes a due date from the categories on the list: today plus the days m_money gives, or
// tomorrow when the list is empty or no period is given. On the 10th, 3 days give the 13th. A date
// typed by hand stays until clearAll.
void CounterWindow::refreshDueDate()
{
    if (m_mode != Mode::Rental) {
        DueDateBox->clear();
        return;
    }
    if (m_dueTyped)
        return;
    QStringList categories;
    for (const Taken &t : m_films)
        categories << t.film.category;
    const std::optional<int> days = m_films.empty() ? std::nullopt : m_money->days(categories);
    DueDateBox->setText(dateText(today().addDays(days ? *days : 1)));
}

// Finds the open rental that holds a film and loads all of its films, since a return closes the
// whole rental. When several rentals hold the film the first is taken, and the message names the
// others so that the operator can notice a wrong one. Nothing is written yet.
void CounterWindow::findReturn(qint64 code)
{
    const std::vector<store::OpenRental> holders = shop().holders(code);
    m_lastFilm = code;
    if (holders.empty()) {
        const std::optional<store::ShelfFilm> film = shop().film(code);
        say(film ? QStringLiteral("O filme %1 - %2 não está em nenhum aluguel em aberto.")
                       .arg(code)
                       .arg(film->title)
                 : QStringLiteral("Filme %1 não encontrado.").arg(code),
            true);
        refreshFilms();
        return;
    }
    m_return = holders.front();
    m_return->films = shop().filmsOf(m_return->controle);
    showMember();
    // A rental knows its member by name, so the code is looked up from it; with no match the
    // contact boxes are turned off.
    const auto named = shop().contactOfName(m_return->socio);
    showContact(named ? std::optional<qint64>(named->first) : std::nullopt);
    refreshFilms();
    QString text = QStringLiteral("Aluguel %1 de %2, %3 filme(s): F10 confirma a devolução de todos.")
                       .arg(m_return->controle)
                       .arg(m_return->socio)
                       .arg(m_return->films.size());
    if (holders.size() > 1) {
        QStringList others;
        for (std::size_t i = 1; i < holders.size(); ++i)
            others << QStringLiteral("aluguel %1, de %2").arg(holders[i].controle).arg(holders[i].socio);
        text += QStringLiteral("\nO filme também está em aberto no ") + others.join(QStringLiteral("; no ")) +
                QLatin1Char('.');
    }
    say(text);
}

// Runs the confirmation of the present mode; back comes last because the payment window may have
// taken the focus.
void CounterWindow::confirm()
{
    if (m_mode == Mode::Rental)
        confirmRental();
    else
        confirmReturn();
    back();
}

// Checks the member, films and date, stores the rental, clears the window and then opens the
// payment if something is owed. A failed check leaves everything in place to be put right.
void CounterWindow::confirmRental()
{
    if (!m_member) {
        say(QStringLiteral("Leia primeiro o cartão do sócio."), true);
        return;
    }
    if (m_films.empty()) {
        say(QStringLiteral("Leia os filmes do aluguel."), true);
        return;
    }
    const QDate due = QDate::fromString(DueDateBox->text(), QStringLiteral("dd/MM/yyyy"));
    if (!due.isValid()) {
        say(QStringLiteral("Data de devolução prevista inválida: %1.").arg(DueDateBox->text()), true);
        return;
    }
    if (due < today()) {
        say(QStringLiteral("A devolução prevista não pode ser antes de hoje."), true);
        return;
    }
    store::NewRental rental{m_member->name, today(), due, {}, {}};
    for (const Taken &t : m_films) {
        rental.films.push_back(t.film.code);
        if (t.beyondShelf)
            rental.beyondShelf.insert(t.film.code);
    }
    // The shelf may have changed since the films were read, so the store can still refuse one
    // here.
    const store::RentalOutcome outcome = shop().storeRental(rental);
    if (!outcome.stored()) {
        QString name;
        for (const Taken &t : m_films)
            if (t.film.code == outcome.refusedFilm)
                name = t.film.title;
        // Taken off the list, so that F10 stores the rest when the member wants it.
        std::erase_if(m_films, [&](const Taken &t) { return t.film.code == outcome.refusedFilm; });
        refreshFilms();
        refreshDueDate();
        // The film is off m_films by now, so holdersText cannot name this rental among its
        // holders.
        say(QStringLiteral("Nada foi gravado: %1 - %2 acabou de sair em outro terminal e foi "
                           "retirado deste aluguel.\n%3")
                .arg(outcome.refusedFilm)
                .arg(name, holdersText(outcome.refusedFilm, outcome.holders)),
            true);
        return;
    }
    // Copied because clearAll empties m_member and m_films, which the message still needs.
    const QString member = m_member->name;
    const std::size_t count = m_films.size();
    clearAll();
    if (DTModulo)
        DTModulo->refresh(true);
    say(QStringLiteral("Aluguel %1 gravado: %2 filme(s) para %3, devolução prevista para %4.")
            .arg(outcome.controle)
            .arg(count)
            .arg(member, dateText(due)));
    // The payment comes after the rental is stored and does not decide whether it is.
    if (m_money->owedByRental(outcome.controle) > 0)
        m_money->openPayment(outcome.controle, this);
}

// Closes the rental found by findReturn. A false answer is taken to mean that another terminal was
// first; the window is cleared then, as its data is out of date.
void CounterWindow::confirmReturn()
{
    if (!m_return) {
        say(QStringLiteral("Leia a etiqueta do filme devolvido."), true);
        return;
    }
    // Copied before clearAll resets m_return; the messages and the payment still need them.
    const qint64 controle = m_return->controle;
    const QString member = m_return->socio;
    if (!shop().returnRental(controle, today())) {
        clearAll();
        say(QStringLiteral("O aluguel %1 já foi devolvido em outro terminal.").arg(controle), true);
        return;
    }
    const std::size_t count = m_return->films.size();
    clearAll();
    if (DTModulo)
        DTModulo->refresh(true);
    say(QStringLiteral("Aluguel %1 devolvido em %2: %3 filme(s) de %4.")
            .arg(controle)
            .arg(dateText(today()))
            .arg(count)
            .arg(member));
    if (m_money->owedByRental(controle) > 0)
        m_money->openPayment(controle, this);
}

// Takes back one step per press. Text in the scan box or focus elsewhere comes first, then the
// last film, then the member or the return found, and with nothing left the window closes. With a
// member and two films read, two presses drop the films, the third the member, and the fourth
// closes.
void CounterWindow::undoStep()
{
    if (!ScanBox->text().isEmpty() || focusWidget() != ScanBox) {
        back();
        return;
    }
    if (m_mode == Mode::Rental && !m_films.empty()) {
        // A copy, since pop_back destroys the film the message names.
        const Taken last = m_films.back();
        m_films.pop_back();
        refreshFilms();
        refreshDueDate();
        say(QStringLiteral("%1 - %2 retirado do aluguel.").arg(last.film.code).arg(last.film.title));
    } else if (m_mode == Mode::Rental && m_member) {
        const QString name = m_member->name;
        clearAll();
        say(QStringLiteral("Sócio %1 retirado: leia o cartão do sócio.").arg(name));
    } else if (m_mode == Mode::Return && m_return) {
        clearAll();
        say(QStringLiteral("Devolução desfeita: leia o filme devolvido."));
    } else {
        close();
        return;
    }
    back();
}

// Opens the copies window on the film last read. The window is made at first use and kept for
// later ones, and it is shown when editFilm finds the film.
void CounterWindow::openCopies()
{
    if (m_lastFilm <= 0) {
        back();
        return;
    }
    if (!m_copies)
        m_copies = new CopiesWindow(this);
    if (m_copies->editFilm(m_lastFilm))
        m_copies->showModal();
    refreshFilms();
    back();
}

} // namespace counter
