// zendra-screens PASTA: pictures of the register and rental windows over a
// small fixed shop, written as PNG files into PASTA (the pictures of
// docs/screens). The shop lives in a temporary folder that goes at the end.

#include "registers/UnitCstFilme.h"
#include "registers/UnitFilme.h"
#include "registers/UnitSocio.h"
#include "rentals/UnitAlug.h"
#include "rentals/UnitAluguel.h"
#include "rentals/UnitCstDevoluc.h"
#include "rentals/UnitDevoluc.h"
#include "store/Clock.h"
#include "store/DatasetError.h"
#include "store/EngineFactory.h"
#include "store/SqlLink.h"
#include "store/Schema.h"
#include "store/UnitModulo.h"
#include "ui/Form.h"
#include "ui/MessageBoxes.h"
#include "ui/SpeedButton.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

namespace {

// Messages go to stderr as UTF-8, so the accented Portuguese text keeps its letters whatever the
// locale's encoding.
void say(const QString &text)
{
    std::fputs(text.toUtf8().constData(), stderr);
    std::fputc('\n', stderr);
}

// The shop's rows, in one transaction.
bool fill(const QString &directory)
{
    // Only the first member and the first film carry a code; the rest are numbered on from it.
    // Film 7 is followed by 8 to 12 in the order listed, which is why the rental lines name 9 for
    // MATRIX and 11 for TITANIC. Inserting or reordering a film means changing those codes too.
    // The lines belong to the second rental, one that is still open.
    const std::pair<const char *, const char *> rows[] = {
        {"TblSocio.db",
         "INSERT INTO TblSocio VALUES (1, 'MARIA JOSÉ DA SILVA', '1980-03-05', "
         "'123.456.789-01', 'RUA SÃO JOÃO, 10', 'SÃO PAULO', 'SP', '12345-678');"
         "INSERT INTO TblSocio (Nome) VALUES ('ANA SOUZA'), ('BRUNO LIMA'), ('CARLA DIAS');"},
        {"TblFilme.db",
         "INSERT INTO TblFilme VALUES (7, 'CIDADE DE DEUS', '2002-08-30', '02:10', 'LUMIERE', "
         "'LANÇAMENTO', 'DRAMA');"
         "INSERT INTO TblFilme (Titulo) VALUES ('ÁGUIA DE FOGO'), ('MATRIX'), "
         "('O PODEROSO CHEFÃO'), ('TITANIC'), ('TUBARÃO');"},
        {"TblAlug.db", "INSERT INTO TblAlug (Socio, Data, DataPrev, DataDevol) VALUES "
                       "('ANA SOUZA', '2024-03-01', '2024-03-02', '2024-03-03'), "
                       "('BRUNO LIMA', '2024-03-04', '2024-03-05', NULL), "
                       "('CARLA DIAS', '2024-03-08', '2024-03-09', NULL);"},
        {"TblAlugFilme.DB", "INSERT INTO TblAlugFilme (Controle, CodFil, TituFil) VALUES "
                            "(2, 9, 'MATRIX'), (2, 11, 'TITANIC');"},
    };
    const store::EnginePtr engine = store::openEngine(directory, QString());
    try {
        const std::unique_ptr<store::SqlLink> link = engine->openLink(
            {&store::schema::socio(), &store::schema::filme(), &store::schema::alug(),
             &store::schema::alugFilme()});
        link->transaction([&] {
            // Each text is cut at its semicolons and run piece by piece, so no value in the rows
            // may contain one. The empty piece after the last semicolon is skipped.
            for (const auto &[file, sql] : rows)
                for (const QString &statement :
                     QString::fromUtf8(sql).split(QLatin1Char(';'), Qt::SkipEmptyParts))
                    link->rows(statement, {}, {});
        });
    } catch (const store::DataError &e) {
        say(e.message());
        return false;
    }
    return true;
}

// Returns false when the file cannot be written, after reporting it, so the caller can go on to
// the next picture. The window is left showing; closing or hiding it is up to the caller.
bool save(QWidget *window, const QString &path)
{
    window->show();
    // Painted once the window is laid out and exposed.
    QApplication::processEvents();
    if (window->grab().save(path))
        return true;
    say(QStringLiteral("Não foi possível gravar \"%1\".").arg(path));
    return false;
}

int run(const QString &target)
{
    // Declared before the module so that it is destroyed after it: the folder is deleted only once
    // the data sets working in it are gone.
    QTemporaryDir shop;
    if (!shop.isValid() || !QDir().mkpath(target)) {
        say(QStringLiteral("Não foi possível preparar as pastas."));
        return 1;
    }
    // The trailing slash is part of the directory value handed to the engine and the module.
    const QString directory = QDir(shop.path()).absolutePath() + QLatin1Char('/');
    try {
        store::openEngine(directory, QString())->createTables();
    } catch (const store::DataError &e) {
        say(e.message());
        return 1;
    }
    if (!fill(directory))
        return 1;

    // Every box is answered at once, so that nothing waits for a person.
    ui::setBoxHandler([](const ui::BoxRequest &request) {
        say(request.text);
        return true;
    });
    // A fixed day keeps the pictures the same whenever they are taken. Seen from 10 March, the
    // open rental due on the 5th is five days late and the one due on the 9th is one day late.
    store::setToday(QDate(2024, 3, 10));
    TDTModulo module;
    // The global points at a local object, so every return from here on has to clear it first.
    DTModulo = &module;
    QString openError;
    // Set before DataModuleCreate, because a failure to open arrives through this callback and not
    // as an exception.
    module.onError = [&openError](const QString &message) { openError = message; };
    module.DataModuleCreate(directory);
    if (!openError.isEmpty()) {
        say(openError);
        DTModulo = nullptr;
        return 1;
    }

    // The &= does not short-circuit, so one failed picture changes the exit code but the remaining
    // ones are still taken.
    bool ok = true;
    auto out = [&target](const char *name) { return target + QLatin1Char('/') + name; };
    {
        TFrmSocio socio;
        ok &= save(&socio, out("TFrmSocio.png"));
        socio.SpeedButton1->click();
        ok &= save(&socio, out("TFrmSocio-novo.png"));
        // The new record is abandoned in the data set before the form closes, so that it does not
        // reach the later pictures.
        module.TblSocio1.cancel();
        socio.close();
        TFrmFilme filme;
        ok &= save(&filme, out("TFrmFilme.png"));
        filme.close();
    }
    {
        // The rental windows as created at start-up, one row on in each list.
        std::unique_ptr<TFrmAluguel> aluguel(FrmAluguel = new TFrmAluguel);
        std::unique_ptr<TFrmDevoluc> devoluc(FrmDevoluc = new TFrmDevoluc);
        std::unique_ptr<TFrmCstFilme> cstFilme(FrmCstFilme = new TFrmCstFilme);
        std::unique_ptr<TFrmCstDevoluc> cstDevoluc(FrmCstDevoluc = new TFrmCstDevoluc);
        std::unique_ptr<TFrmAlug> alug(FrmAlug = new TFrmAlug);
        module.TblAlug1.next();
        module.TblFilme1.moveTo(3);
        const std::pair<const char *, ui::Form *> windows[] = {
            {"FrmAlug.png", FrmAlug},       {"FrmCstFilme.png", FrmCstFilme},
            {"FrmAluguel.png", FrmAluguel}, {"FrmCstDevoluc.png", FrmCstDevoluc},
            {"FrmDevoluc.png", FrmDevoluc},
        };
        for (const auto &[name, form] : windows) {
            ok &= save(form, out(name));
            form->hide();
        }
        // The globals are cleared while the windows still exist; the unique_ptrs then delete them
        // at the closing brace, the last one created going first.
        FrmAlug = nullptr;
        FrmCstDevoluc = nullptr;
        FrmCstFilme = nullptr;
        FrmDevoluc = nullptr;
        FrmAluguel = nullptr;
    }
    DTModulo = nullptr;
    ui::setBoxHandler({});
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ui::installDefaultFont(); // as the program does at start-up
    const QStringList args = QCoreApplication::arguments();
    // The program's own name counts as an argument, so two means exactly one folder. Wrong usage
    // exits with 2, a failed run with 1.
    if (args.size() != 2) {
        std::fputs("Uso: zendra-screens PASTA\n"
                   "Grava em PASTA as figuras das janelas de cadastro e de aluguel.\n",
                   stderr);
        return 2;
    }
    return run(args[1]);
}
