/*
 * Gives the rental window tests a desk to work at: fixture rows are written to table files,
 * start() opens the data module on them, makes the windows and routes the message boxes to the
 * desk, and the tests then drive the windows and read the stored rows back. Rows must go in before
 * start(), and the windows may be used once it has returned true. The window pointers, the box
 * handler and the day set for the program are global, so the destructor puts them back and one
 * desk at a time can live. Helpers that touch the files pass on the caller's source location.
 */
#pragma once

#include "ProgramDir.h"
#include "WhenShown.h"
#include "registers/UnitCstFilme.h"
#include "rentals/UnitAlug.h"
#include "rentals/UnitAluguel.h"
#include "rentals/UnitCstDevoluc.h"
#include "rentals/UnitDevoluc.h"
#include "store/Clock.h"
#include "ui/MessageBoxes.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>

// A program directory with the data module and the five rental windows, the
// message boxes answered from a queue (Yes/OK when it runs dry) and recorded.
// Its failures are reported at the test's line; start() is checked there.
class RentalDesk
{
public:
    explicit RentalDesk(std::source_location where = std::source_location::current())
    {
        dir = std::make_unique<ProgramDir>();
        if (!dir->ok())
            QTest::qFail("the program directory could not be made", where.file_name(),
                         int(where.line()));
    }

    // The windows go first, while the module they show is still there: dir is a member and is
    // destroyed after this body. Deleting a null pointer does nothing, so a desk that never
    // started ends here too.
    ~RentalDesk()
    {
        delete FrmAlug;
        delete FrmCstDevoluc;
        delete FrmCstFilme;
        delete FrmDevoluc;
        delete FrmAluguel;
        FrmAlug = nullptr;
        FrmCstDevoluc = nullptr;
        FrmCstFilme = nullptr;
        FrmDevoluc = nullptr;
        FrmAluguel = nullptr;
        // The handler holds this desk's address, so it must be gone before the desk is.
        ui::setBoxHandler({});
        store::setToday(QDate());
    }

    // Fixture rows go in before the module opens.
    void members(const QStringList &names,
                 std::source_location where = std::source_location::current())
    {
        for (const QString &n : names)
            dir->exec(QStringLiteral("TblSocio"),
                      QStringLiteral("INSERT INTO TblSocio (Nome) VALUES ('%1')").arg(n), where);
    }
    void films(const QStringList &titles,
               std::source_location where = std::source_location::current())
    {
        for (const QString &t : titles)
            dir->exec(QStringLiteral("TblFilme"),
                      QStringLiteral("INSERT INTO TblFilme (Titulo) VALUES ('%1')").arg(t), where);
    }
    void rental(const QString &socio, const QString &data, const QString &prev = QString(),
                std::source_location where = std::source_location::current())
    {
        // An empty string becomes a bare NULL, other text goes in quotes: "" gives NULL and ANA
        // gives 'ANA'.
        auto quoted = [](const QString &s) {
            return s.isEmpty() ? QStringLiteral("NULL") : QLatin1Char('\'') + s + QLatin1Char('\'');
        };
        dir->exec(QStringLiteral("TblAlug"),
                  QStringLiteral("INSERT INTO TblAlug (Socio, Data, DataPrev) VALUES (%1, %2, %3)")
                      .arg(quoted(socio), quoted(data), quoted(prev)),
                  where);
    }
    void rentalFilm(int controle, int codFil, const QString &titulo,
                    std::source_location where = std::source_location::current())
    {
        // The title is filled in last, so a % sign and digit in it are not taken for a
        // placeholder.
        dir->exec(QStringLiteral("TblAlugFilme"),
                  QStringLiteral("INSERT INTO TblAlugFilme (Controle, CodFil, TituFil) "
                                 "VALUES (%1, %2, '%3')")
                      .arg(controle)
                      .arg(codFil)
                      .arg(titulo),
                  where);
    }

    // Opens the module and creates the windows in start-up order; false
    // (with the reason in the log) when it could not, for the test to check.
    [[nodiscard]] bool start()
    {
        if (!dir->ok())
            return false;
        dir->openModuleAllowingErrors();
        if (!dir->openErrors.isEmpty()) {
            qWarning("the data module did not open: %s",
                     qPrintable(dir->openErrors.join(QLatin1Char('\n'))));
            return false;
        }
        FrmAluguel = new TFrmAluguel;
        FrmDevoluc = new TFrmDevoluc;
        FrmCstFilme = new TFrmCstFilme;
        FrmCstDevoluc = new TFrmCstDevoluc;
        FrmAlug = new TFrmAlug;
        // Runs when the program raises a box: it is noted first, then answered from the front of
        // the queue, so with answers {false} the first box gets No and the next one Yes.
        ui::setBoxHandler([this](const ui::BoxRequest &r) {
            boxes << r;
            return answers.isEmpty() ? true : answers.takeFirst();
        });
        return true;
    }

    TDTModulo &module() { return dir->module(); }
    QList<QVariantList> rows(const QString &table,
                             std::source_location where = std::source_location::current()) const
    {
        return dir->rows(table, QString(), where);
    }

    QStringList boxTexts() const
    {
        QStringList texts;
        for (const auto &b : boxes)
            texts << b.text;
        return texts;
    }
    QStringList errors() const
    {
        // Keeps the order the boxes came in and leaves out questions and information.
        QStringList texts;
        for (const auto &b : boxes)
            if (b.kind == ui::BoxKind::StandardError)
                texts << b.text;
        return texts;
    }

    std::unique_ptr<ProgramDir> dir;
    QList<ui::BoxRequest> boxes;
    QList<bool> answers;
};

inline void click(QWidget *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

inline QString isoDate(const QDate &d)
{
    return d.toString(Qt::ISODate);
}
