#pragma once

#include "ui/Form.h"

#include <memory>

class QLabel;
class QPushButton;
class QSpinBox;

namespace store {
class CounterStore;
}

namespace counter {

// How many copies of one film the shop owns, and how many are out.
class CopiesWindow : public ui::Form
{
    Q_OBJECT
public:
    explicit CopiesWindow(QWidget *parent = nullptr);
    ~CopiesWindow() override;

    // Opens on a film; false (and a message) when there is none.
    bool editFilm(qint64 code);
    void confirm();

    QLabel *FilmText = nullptr;
    QSpinBox *CopiesBox = nullptr;
    QLabel *ShelfText = nullptr;
    QPushButton *ConfirmButton = nullptr;
    QPushButton *CloseButton = nullptr;

private:
    void showCount();
    std::unique_ptr<store::CounterStore> m_store;
    qint64 m_film = 0;
};

} // namespace counter
