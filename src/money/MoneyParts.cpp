/*
 * Holds the helpers the money windows build on: access to the ledger, read-only tables and their
 * rows, buttons, CSV saving, a watch for changes and the display of stored moments. The watch
 * polls the ledger's version once a second while its window is visible and runs the window's own
 * reload when the number differs.
 */
#include "MoneyParts.h"

#include "store/Ledger.h"
#include "store/UnitModulo.h"
#include "ui/Guarded.h"
#include "ui/MessageBoxes.h"

#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QPushButton>
#include <QSaveFile>
#include <QTableWidget>
#include <QTimer>
#include <memory>

namespace money {

// Goes straight through the data module, which must exist before a money window calls this.
store::money::Ledger &ledger()
{
    return DTModulo->ledger();
}

QTableWidget *makeTable(QWidget *parent, const char *name, const QStringList &captions,
                        const QList<int> &widths)
{
    auto *table = new QTableWidget(0, int(captions.size()), parent);
    table->setObjectName(QString::fromLatin1(name));
    table->setHorizontalHeaderLabels(captions);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(20);
    for (int i = 0; i < widths.size(); ++i)
        table->setColumnWidth(i, widths[i]);
    // The last column takes the room left over, so a width given for it doesn't hold.
    table->horizontalHeader()->setStretchLastSection(true);
    table->setAccessibleName(captions.join(QStringLiteral(", ")));
    return table;
}

void setRow(QTableWidget *table, int row, const QStringList &texts, const QList<int> &right)
{
    // Grows the table when needed and never shrinks it, so a caller that refills one sets the row
    // count to 0 first.
    if (table->rowCount() <= row)
        table->setRowCount(row + 1);
    for (int c = 0; c < texts.size(); ++c) {
        auto *item = new QTableWidgetItem(texts[c]);
        if (right.contains(c))
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The table owns the item from here on and deletes the one it replaces.
        table->setItem(row, c, item);
    }
}

QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
}

bool saveCsv(QWidget *parent, const QString &title, const QString &suggestedName,
             const QByteArray &csv)
{
    const QString path =
        QFileDialog::getSaveFileName(parent, title, QDir::home().filePath(suggestedName),
                                     QStringLiteral("Planilha CSV (*.csv)"));
    if (path.isEmpty())
        return false;
    // QSaveFile writes to a temporary file and puts it in place at commit, so a failed save leaves
    // an existing file as it was. A name typed as "lista" becomes "lista.csv", while "lista.CSV"
    // is kept.
    QSaveFile file(path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive)
                       ? path
                       : path + QStringLiteral(".csv"));
    if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size() || !file.commit()) {
        ui::warningBox(QStringLiteral("Não foi possível gravar %1: %2")
                           .arg(file.fileName(), file.errorString()),
                       title);
        return false;
    }
    return true;
}

void followChanges(QWidget *window, std::function<void()> reload)
{
    auto *timer = new QTimer(window);
    timer->setInterval(1000);
    // Shared by the timer's lambda and the Starter below, so that both work on the same last
    // version seen.
    auto seen = std::make_shared<quint64>(0);
    QObject::connect(timer, &QTimer::timeout, window, [window, timer, seen, reload] {
        // The timer stops itself at the first tick after the window is hidden; the next Show
        // starts it again.
        if (!window->isVisible()) {
            timer->stop();
            return;
        }
        ui::guarded([&] {
            const quint64 now = ledger().version();
            // The version is noted before reload runs, so a reload that fails isn't repeated every
            // second for the same change.
            if (now != *seen) {
                *seen = now;
                reload();
            }
        });
    });
    // Started at each showing, from the state just loaded.
    struct Starter : QObject
    {
        QTimer *timer;
        std::shared_ptr<quint64> seen;
        Starter(QObject *parent, QTimer *t, std::shared_ptr<quint64> s)
            : QObject(parent), timer(t), seen(std::move(s))
        {
        }
        bool eventFilter(QObject *, QEvent *event) override
        {
            // A filter gets Show before the window's own showEvent, so the version is noted before
            // a load made there. A change landing in between costs one more reload instead of
            // being missed.
            if (event->type() == QEvent::Show) {
                ui::guarded([&] { *seen = ledger().version(); });
                timer->start();
            }
            return false;
        }
    };
    window->installEventFilter(new Starter(window, timer, seen));
}

QString momentShown(const QString &momento)
{
    // Text that doesn't parse, an empty one included, comes back unchanged.
    const QDateTime moment = QDateTime::fromString(momento, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return moment.isValid() ? moment.toString(QStringLiteral("dd/MM/yyyy HH:mm")) : momento;
}

} // namespace money
