#pragma once

#include "Engine.h"
#include "SqlLink.h"

#include <QDate>
#include <QString>
#include <memory>
#include <optional>
#include <set>
#include <vector>


namespace store {

// A film as the counter sees it: its copies and how many are out.
struct ShelfFilm
{
    qint64 code = 0;
    QString title;
    QString category;
    qint64 copies = 1; // owned (one when not set)
    qint64 out = 0;    // its rows in open rentals
    qint64 onShelf() const { return copies - out; }
};

// An open rental, with the films it holds when asked for.
struct OpenRental
{
    qint64 controle = 0;
    QString socio;
    QDate data;
    QDate dataPrev;
    struct Film
    {
        qint64 code = 0;
        QString title;
    };
    std::vector<Film> films;
};

struct Member
{
    qint64 code = 0;
    QString name;
    QString cpf;
};

struct MemberRentals
{
    int open = 0;
    int late = 0; // open and past their due date
};

struct Contact
{
    QString phone; // Telefone, 20
    QString email; // Email, 60
};

struct NewRental
{
    QString socio;
    QDate data;
    QDate dataPrev;
    std::vector<qint64> films; // in the order scanned; a film may come twice
    // Films let out beyond the shelf (the manager agreed).
    std::set<qint64> beyondShelf;
};

struct RentalOutcome
{
    qint64 controle = 0;        // the stored rental; 0 when refused
    qint64 refusedFilm = 0;     // the film with no copy left
    std::vector<OpenRental> holders; // the open rentals holding it
    bool stored() const { return controle > 0; }
};

// The counter's reads and writes on the shop's tables, each in one
// statement or one transaction, the same on both engines. It keeps a
// connection of its own, so the data sets see its writes as another
// counter's and refresh.
class CounterStore
{
public:
    // The shop's tables in engine's store, through a connection of its own.
    explicit CounterStore(Engine &engine);
    ~CounterStore();

    std::optional<ShelfFilm> film(qint64 code);
    // The open rentals holding a film, oldest first.
    std::vector<OpenRental> holders(qint64 film);
    std::vector<OpenRental::Film> filmsOf(qint64 controle);

    std::optional<Member> memberByCode(qint64 code);
    std::vector<Member> membersByCpf(const QString &cpf); // as stored, "000.000.000-00"
    std::vector<Member> membersByName(const QString &prefix, int limit = 50);
    MemberRentals rentalsOf(const QString &socio, const QDate &today);
    // Every rental naming the member, open or returned, in Controle order
    // (what the member owes is the sum of what these owe).
    std::vector<qint64> rentalsNamed(const QString &socio);

    // Stores the rental and its film rows in one transaction that counts the
    // shelf again: all or nothing. Refused (nothing stored) when a film not
    // in beyondShelf has fewer copies on the shelf than the rental takes.
    RentalOutcome storeRental(const NewRental &rental);
    // Today's return date for the whole rental; false when it was returned
    // meanwhile (or is gone).
    bool returnRental(qint64 controle, const QDate &date);

    std::optional<qint64> copiesSet(qint64 film); // nullopt: not set (one)
    void setCopies(qint64 film, qint64 copies);
    Contact contact(qint64 member);
    void setContact(qint64 member, const Contact &contact);
    // The member a rental names (its Socio) with the contact, for chasing a
    // late rental: the first member of that name.
    std::optional<std::pair<qint64, Contact>> contactOfName(const QString &socio);

    // The bare statement behind film()'s count, for comparison.
    qint64 bareOut(qint64 film);

private:
    std::unique_ptr<SqlLink> m_link;
};

} // namespace store
