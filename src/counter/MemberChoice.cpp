/*
 * Shows the given members in a modal dialog and hands back the one picked, pairing list rows with
 * the stored vector by index.
 */
#include "MemberChoice.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace counter {

MemberChoice::MemberChoice(std::vector<store::Member> members, QWidget *parent)
    : QDialog(parent), m_members(std::move(members))
{
    setObjectName(QStringLiteral("MemberChoice"));
    setWindowTitle(QStringLiteral("Zendra II - Escolha o sócio"));
    List = new QListWidget;
    List->setObjectName(QStringLiteral("MemberList"));
    // Rows are added in m_members order and stay unsorted, because choose() uses the row number as
    // the index.
    for (const store::Member &m : m_members)
        List->addItem(QStringLiteral("%1 - %2%3")
                          .arg(m.code)
                          .arg(m.name, m.cpf.isEmpty() ? QString() : QStringLiteral(" - CPF ") + m.cpf));
    // Starts on the first member; with no members the row stays -1, which choose() turns into
    // nullopt.
    List->setCurrentRow(0);
    auto *label = new QLabel(QStringLiteral("&Sócios com este nome (Enter escolhe, Esc desiste):"));
    label->setBuddy(List);
    List->setAccessibleName(QStringLiteral("Sócios com este nome"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(List);
    resize(420, 260);
    connect(List, &QListWidget::itemActivated, this, &QDialog::accept);
}

std::optional<store::Member> MemberChoice::choose()
{
    List->setFocus();
    if (exec() != QDialog::Accepted || List->currentRow() < 0)
        return std::nullopt;
    return m_members[std::size_t(List->currentRow())];
}

} // namespace counter
