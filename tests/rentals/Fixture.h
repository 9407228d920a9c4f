#pragma once

#include "ProgramDir.h"
#include "registers/UnitCstFilme.h"
#include "rentals/UnitAlug.h"
#include "rentals/UnitAluguel.h"
#include "rentals/UnitCstDevoluc.h"
#include "rentals/UnitDevoluc.h"
#include "store/Clock.h"
#include "ui/MessageBoxes.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

// A program directory with the data module and the five rental windows, the
// message boxes answered from a queue (Yes/OK when it runs dry) and recorded.
class RentalDesk
{
public:
    RentalDesk()
    {
        dir = std::make_unique<ProgramDir>();
        QVERIFY(dir->ok());
    }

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
        ui::setBoxHandler({});
        store::setToday(QDate());
    }

    // Fixture rows go in before the module opens.
    void members(const QStringList &names)
    {
        for (const QString &n : names)
            dir->exec(QStringLiteral("TblSocio"),
                      QStringLiteral("INSERT INTO TblSocio (Nome) VALUES ('%1')").arg(n));
    }
    void films(const QStringList &titles)
    {
        for (const QString &t : titles)
            dir->exec(QStringLiteral("TblFilme"),
                      QStringLiteral("INSERT INTO TblFilme (Titulo) VALUES ('%1')").arg(t));
    }
    void rental(const QString &socio, const QString &data, const QString &prev = QString())
    {
        auto quoted = [](const QString &s) {
            return s.isEmpty() ? QStringLiteral("NULL") : QLatin1Char('\'') + s + QLatin1Char('\'');
        };
        dir->exec(QStringLiteral("TblAlug"),
                  QStringLiteral("INSERT INTO TblAlug (Socio, Data, DataPrev) VALUES (%1, %2, %3)")
                      .arg(quoted(socio), quoted(data), quoted(prev)));
    }
    void rentalFilm(int controle, int codFil, const QString &titulo)
    {
        dir->exec(QStringLiteral("TblAlugFilme"),
                  QStringLiteral("INSERT INTO TblAlugFilme (Controle, CodFil, TituFil) "
                                 "VALUES (%1, %2, '%3')")
                      .arg(controle)
                      .arg(codFil)
                      .arg(titulo));
    }

    // Opens the module and creates the windows in start-up order.
    void start()
    {
        dir->openModule();
        QVERIFY2(dir->openErrors.isEmpty(), qPrintable(dir->openErrors.join(QLatin1Char('\n'))));
        FrmAluguel = new TFrmAluguel;
        FrmDevoluc = new TFrmDevoluc;
        FrmCstFilme = new TFrmCstFilme;
        FrmCstDevoluc = new TFrmCstDevoluc;
        FrmAlug = new TFrmAlug;
        ui::setBoxHandler([this](const ui::BoxRequest &r) {
            boxes << r;
            return answers.isEmpty() ? true : answers.takeFirst();
        });
    }

    TDTModulo &module() { return dir->module(); }
    QList<QVariantList> rows(const QString &table) const { return dir->rows(table); }

    QStringList boxTexts() const
    {
        QStringList texts;
        for (const auto &b : boxes)
            texts << b.text;
        return texts;
    }
    QStringList errors() const
    {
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

// Runs action once window is the active modal window (the caller then shows
// it modally); the action ends by closing the window.
inline void whenShown(QWidget *window, std::function<void()> action)
{
    auto *timer = new QTimer;
    timer->setInterval(5);
    auto deadline = std::make_shared<QDeadlineTimer>(10000);
    QObject::connect(timer, &QTimer::timeout, [timer, window, action, deadline] {
        if (QApplication::activeModalWidget() == window && window->isVisible()) {
            timer->stop();
            timer->deleteLater();
            // Focus moves as in real use only in the active window.
            if (!QTest::qWaitForWindowActive(window, 2000))
                qWarning("window %s is not active", qPrintable(window->windowTitle()));
            action();
            if (window->isVisible()) {
                qWarning("window %s left open; closing it", qPrintable(window->windowTitle()));
                window->close();
            }
        } else if (deadline->hasExpired()) {
            timer->stop();
            timer->deleteLater();
            qWarning("window %s never came up", qPrintable(window->windowTitle()));
        }
    });
    timer->start();
}

inline void click(QWidget *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

inline QString isoDate(const QDate &d)
{
    return d.toString(Qt::ISODate);
}
