#pragma once

#include "store/UnitModulo.h"
#include "ui/DBComboBox.h"
#include "ui/DBEdit.h"
#include "ui/DBNavigator.h"
#include "ui/DBText.h"
#include "ui/Form.h"
#include "ui/SpeedButton.h"

#include <QLabel>
#include <QRect>
#include <functional>
#include <vector>

// The twin register windows (members, films): one table of the data module,
// its code in red bold, edit boxes and drop-down boxes on its fields, a
// navigator and the buttons "Novo", "Excluir" and "Confirmar". Only the
// fields and their places differ between the two.
class RegisterForm : public ui::Form
{
    Q_OBJECT
public:
    struct Layout
    {
        const char *caption;
        QSize outerSize;
        QRect navigator;
        QRect newButton;
        QRect deleteButton;
        QRect confirmButton;
    };

    // The window's table and data source within DTModulo.
    using TableMember = store::Table TDTModulo::*;
    using SourceMember = store::DataSource TDTModulo::*;

    // Controls common to both windows.
    QLabel *Label1;
    ui::DBText *DBText1;
    ui::DBNavigator *DBNavigator1;
    ui::SpeedButton *SpeedButton1;
    ui::SpeedButton *SpeedButton2;
    ui::SpeedButton *SpeedButton3;

    // "Novo": a new blank record (the table settles first).
    void SpeedButton1Click();
    // "Excluir": deletes the current record at once.
    void SpeedButton2Click();
    // "Confirmar": edit, then post.
    void SpeedButton3Click();

protected:
    RegisterForm(const Layout &layout, TableMember table, SourceMember source, QWidget *parent);

    store::Table &table() const;

    QLabel *addCaption(const char *name, const QString &text, int left, int top);
    // A box on a field, named after its caption.
    ui::DBEdit *addEdit(QLabel *caption, const char *name, const char *field,
                        const QRect &geometry, ui::CharCase charCase, int maxLength = 0);
    ui::DBComboBox *addComboBox(QLabel *caption, const char *name, const char *field,
                                const QRect &geometry, const QStringList &items);
    // Fixes the focus order (the navigator takes no focus but keeps its place).
    void finishLayout(const std::vector<QWidget *> &tabOrder);

    // The picture buttons and the navigator take no focus; their keys are
    // taken here before the focused box would use them.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The handler of a register key, or null.
    std::function<void()> keyAction(const QKeyEvent &key);
    // Binds a data-aware control to the window's data source.
    template <typename Control> void bind(Control *control)
    {
        onBind([this, control](TDTModulo &m) { control->setDataSource(&(m.*m_source)); });
    }

    TableMember m_table;
    SourceMember m_source;
};
