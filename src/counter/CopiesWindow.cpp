/*
 * Shows one film's copies and lets the shop change how many it owns. editFilm must come first: it
 * opens a store, finds the film and fills the controls, and the caller shows the window when it
 * returns true. confirm then writes the number and closes. showCount reads the store afresh for
 * the line on open rentals and shelf, using the film that editFilm kept.
 */
#include "CopiesWindow.h"

#include "CounterWindow.h"
#include "store/CounterStore.h"
#include "ui/Guarded.h"
#include "ui/MessageBoxes.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace counter {

CopiesWindow::CopiesWindow(QWidget *parent) : ui::Form(parent)
{
    setObjectName(QStringLiteral("FrmCopias"));
    setWindowTitle(QStringLiteral("Zendra II - Cópias por filme"));
    setBorderIcons(BorderIcons::CloseOnly);
    setOuterSize(380, 190);
    FilmText = new QLabel;
    FilmText->setObjectName(QStringLiteral("FilmText"));
    FilmText->setAccessibleName(QStringLiteral("Filme"));
    FilmText->setWordWrap(true);
    ui::setTextColour(FilmText, Qt::darkRed, true);
    CopiesBox = new QSpinBox;
    CopiesBox->setObjectName(QStringLiteral("CopiesBox"));
    CopiesBox->setRange(0, 9999);
    CopiesBox->setAccessibleName(QStringLiteral("Cópias da locadora"));
    auto *label = new QLabel(QStringLiteral("Cópias da &locadora:"));
    label->setBuddy(CopiesBox);
    ShelfText = new QLabel;
    ShelfText->setObjectName(QStringLiteral("ShelfText"));
    ShelfText->setAccessibleName(QStringLiteral("Na prateleira"));
    ConfirmButton = new QPushButton(QStringLiteral("&Confirmar"));
    ConfirmButton->setObjectName(QStringLiteral("ConfirmButton"));
    CloseButton = new QPushButton(QStringLiteral("&Fechar"));
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    // Enter in the number box presses this one.
    ConfirmButton->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FilmText);
    auto *row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(CopiesBox);
    row->addStretch();
    layout->addLayout(row);
    layout->addWidget(ShelfText);
    layout->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ConfirmButton);
    buttons->addStretch();
    buttons->addWidget(CloseButton);
    layout->addLayout(buttons);

    connect(ConfirmButton, &QPushButton::clicked, this, ui::guard(this, &CopiesWindow::confirm));
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
    // Both ends of a tab order must share a window, which they do once the layouts are in place.
    setTabOrder(CopiesBox, ConfirmButton);
    setTabOrder(ConfirmButton, CloseButton);
}

// Defined here, where CounterStore is a complete type; the header just declares it, and unique_ptr
// needs the whole type to delete it.
CopiesWindow::~CopiesWindow() = default;

bool CopiesWindow::editFilm(qint64 code)
{
    m_store = openShop();
    const std::optional<store::ShelfFilm> film = m_store->film(code);
    if (!film) {
        ui::warningBox(QStringLiteral("Nenhum filme escolhido: escolha o filme no cadastro de filmes."),
                       windowTitle());
        return false;
    }
    // Kept before showCount, which looks the film up by it.
    m_film = code;
    FilmText->setText(QStringLiteral("Filme %1 - %2").arg(code).arg(film->title));
    CopiesBox->setValue(int(film->copies));
    showCount();
    CopiesBox->setFocus();
    // Selected, so that the first digit typed replaces the old number.
    CopiesBox->selectAll();
    return true;
}

void CopiesWindow::showCount()
{
    const std::optional<store::ShelfFilm> film = m_store->film(m_film);
    if (!film)
        return;
    const bool set = m_store->copiesSet(m_film).has_value();
    // A shelf count below zero, as when more copies are out than owned, shows as 0.
    ShelfText->setText(QStringLiteral("Em aluguéis abertos: %1. Na prateleira: %2.%3")
                           .arg(film->out)
                           .arg(std::max<qint64>(0, film->onShelf()))
                           .arg(set ? QString() : QStringLiteral(" (cópias não informadas: conta uma)")));
}

void CopiesWindow::confirm()
{
    // Writes the box's number even when it was not changed.
    m_store->setCopies(m_film, CopiesBox->value());
    showCount();
    close();
}

} // namespace counter
