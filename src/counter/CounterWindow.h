#pragma once

#include "CounterMoney.h"
#include "Scan.h"
#include "store/CounterStore.h"
#include "ui/Form.h"

#include <QDate>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace counter {

class CopiesWindow;

// The scanning counter: one scan box that keeps the focus, where a bar-code
// reader (or the operator) types a code and Enter. "Aluguel" (F5): the
// member, then the films, then F10 stores the rental; "Devolução" (F6): a
// film brings up its open rental, F10 records the return. Esc undoes the
// last step only; with nothing to undo it closes the window.
class CounterWindow : public ui::Form
{
    Q_OBJECT
public:
    explicit CounterWindow(std::shared_ptr<CounterMoney> money = std::make_shared<NoMoney>(),
                           QWidget *parent = nullptr);
    ~CounterWindow() override;

    enum class Mode
    {
        Rental,
        Return
    };
    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    void scanEntered();
    void confirm();
    void undoStep();
    void openCopies();
    void saveContact();
    // Works on this store instead of one opened on the data module.
    void useShop(std::unique_ptr<store::CounterStore> shop);

    QPushButton *RentalButton = nullptr;
    QPushButton *ReturnButton = nullptr;
    QLineEdit *ScanBox = nullptr;
    QLabel *StepText = nullptr;
    QLabel *MemberText = nullptr;
    QLabel *WarningText = nullptr;
    QLineEdit *PhoneBox = nullptr;
    QLineEdit *EmailBox = nullptr;
    QPushButton *ContactButton = nullptr;
    QTableWidget *FilmGrid = nullptr;
    QLineEdit *DueDateBox = nullptr;
    QLabel *TotalText = nullptr;
    QLabel *ResultText = nullptr;
    QPushButton *ConfirmButton = nullptr;
    QPushButton *CopiesButton = nullptr;
    QPushButton *CloseButton = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Taken
    {
        store::ShelfFilm film;
        bool beyondShelf = false;
    };
    store::CounterStore &shop();
    void findMember(const Scan &scan);
    void chooseMember(const store::Member &member);
    void addFilm(qint64 code);
    void findReturn(qint64 code);
    void confirmRental();
    void confirmReturn();
    void clearAll();
    void showMember();
    void showContact(std::optional<qint64> member);
    void refreshFilms();
    void refreshDueDate();
    void say(const QString &text, bool bad = false);
    void back(); // focus to the scan box
    QString holdersText(qint64 film, const std::vector<store::OpenRental> &holders) const;
    QDate today() const;

    std::shared_ptr<CounterMoney> m_money;
    std::unique_ptr<store::CounterStore> m_store;
    const void *m_storeOf = nullptr; // the data module the store was opened for
    Mode m_mode = Mode::Rental;
    std::optional<store::Member> m_member;
    store::MemberRentals m_memberRentals; // as counted when the member was read
    qint64 m_memberOwes = 0;
    std::vector<Taken> m_films;
    bool m_dueTyped = false;
    std::optional<store::OpenRental> m_return;
    std::optional<qint64> m_contactOf;
    qint64 m_lastFilm = 0;
    CopiesWindow *m_copies = nullptr;
};

// The counter's own connection to the tables the data module has open.
std::unique_ptr<store::CounterStore> openShop();

} // namespace counter
