#pragma once

#include "FieldLink.h"

#include <QWidget>
#include <array>

class QToolButton;

namespace ui {

// First, prior, next and last record of a data source. Each move settles the
// data set first (a refused value stops it); the buttons take no focus and
// are greyed at the ends.
class DBNavigator : public QWidget
{
    Q_OBJECT
public:
    enum Button
    {
        First,
        Prior,
        Next,
        Last
    };

    explicit DBNavigator(QWidget *parent = nullptr);

    void setDataSource(store::DataSource *source) { m_link.setDataSource(source); }
    store::DataSource *dataSource() const { return m_link.dataSource(); }
    QToolButton *button(Button which) const { return m_buttons[which]; }

    // What a click on the button does, for callers that act without the mouse.
    void btnClick(Button which);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateButtons();

    FieldLink m_link;
    std::array<QToolButton *, 4> m_buttons{};
};

} // namespace ui
