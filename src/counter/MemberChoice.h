#pragma once

#include "store/CounterStore.h"

#include <QDialog>
#include <optional>
#include <vector>

class QListWidget;

namespace counter {

// The members whose names begin as typed: Up and Down, then Enter; Esc chooses none.
class MemberChoice : public QDialog
{
    Q_OBJECT
public:
    MemberChoice(std::vector<store::Member> members, QWidget *parent = nullptr);
    std::optional<store::Member> choose();

    QListWidget *List = nullptr;

private:
    std::vector<store::Member> m_members;
};

} // namespace counter
