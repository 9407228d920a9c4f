#include "Startup.h"
#include "core/FileModes.h"

#include "ShopCopies.h"
#include "UnitCalend.h"
#include "UnitMenu.h"
#include "UnitSenha.h"
#include "UnitSobre.h"
#include "core/DataFolder.h"
#include "core/Settings.h"
#include "money/UnitDebitos.h"
#include "money/UnitPagamentosDia.h"
#include "money/UnitPrecos.h"
#include "money/UnitReceber.h"
#include "printing/Notice.h"
#include "queries/UnitConsultas.h"
#include "registers/UnitCstFilme.h"
#include "registers/UnitFilme.h"
#include "registers/UnitSocio.h"
#include "rentals/UnitAlug.h"
#include "rentals/UnitAluguel.h"
#include "rentals/UnitCstDevoluc.h"
#include "rentals/UnitDevoluc.h"
#include "reports/UnitQR_ConsAlug.h"
#include "reports/UnitRltFilme.h"
#include "reports/UnitRltSocio.h"
#include "store/DataWatch.h"
#include "store/QuickCheck.h"
#include "store/Schema.h"
#include "store/UnitModulo.h"
#include "ui/Form.h"
#include "ui/Guarded.h"
#include "ui/Language.h"
#include "ui/MessageBoxes.h"
#include "ui/WaitNotice.h"

#include <QFileInfo>
#include <QLabel>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

ZendraApplication::ZendraApplication(int &argc, char **argv) : QApplication(argc, argv)
{
}

bool ZendraApplication::notify(QObject *receiver, QEvent *event)
{
    // The last safety net; handlers are guarded themselves.
    bool handled = false;
    ui::guarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

QString applicationTitleFor(const core::Settings &settings)
{
    return QStringLiteral("Zendra II - controle de vídeo locadora - Por ") +
           settings.authorSignature + QLatin1Char(' ') + settings.authorWebAddress;
}

namespace {

// What start-up made, destroyed in reverse order when the program ends.
class Created
{
public:
    template <typename T> T *add(T *&global, T *object)
    {
        global = object;
        m_undo.push_back([&global, object] {
            global = nullptr;
            delete object;
        });
        return object;
    }
    ~Created()
    {
        for (auto it = m_undo.rbegin(); it != m_undo.rend(); ++it)
            (*it)();
    }

private:
    std::vector<std::function<void()>> m_undo;
};

// Everything from the data module to the main window's end; true when the
// main window ran and closed (Sair), false when the operator check was refused.
bool runWindows(const StartupOptions &options, ShopCopies &copies)
{
    Created created;
    // What the program runs beside the windows, stopped before the data module goes.
    std::unique_ptr<store::DataWatch> watch;
    std::unique_ptr<store::QuickCheck> check;
    // The data module object comes first so windows built before it opens
    // can bind to its data sources; it goes last, after every window.
    created.add(DTModulo, new TDTModulo);
    DTModulo->onError = [](const QString &message) { ui::standardErrorBox(message); };
    DTModulo->copyBeforeUpgrade = [&copies] { return copies.copyBeforeUpgrade(); };
    // Told from inside an operation: shown once it has ended.
    DTModulo->onNotice = [](const QString &text) {
        QTimer::singleShot(0, qApp, [text] { ui::warningBox(text, ui::applicationTitle()); });
    };
    printing::setNoticeHandler(
        [](const QString &text, const QString &title) { ui::warningBox(text, title); });
    printing::setFailureHandler([](const std::exception &e) { ui::showFailure(e); });

    // 1. The splash, shown and painted at once.
    std::unique_ptr<TFrmSobre> splash(new TFrmSobre);
    FrmSobre = splash.get();
    FrmSobre->showAsSplash();

    // 2. The application title.
    const QString title = applicationTitleFor(core::settings());
    ui::setApplicationTitle(title);
    QGuiApplication::setApplicationName(QStringLiteral("ZendraII"));

    // 3. Every window and report, hidden, in this order.
    created.add(FrmMenu, new TFrmMenu);
    created.add(FrmSenha, new TFrmSenha);
    created.add(FrmSocio, new TFrmSocio);
    created.add(FrmFilme, new TFrmFilme);
    created.add(FrmAluguel, new TFrmAluguel);
    created.add(FrmDevoluc, new TFrmDevoluc);
    {
        // Tables locked by another counter at start-up are waited for a few
        // seconds; the wait is shown beside the splash.
        std::unique_ptr<QLabel> waiting;
        DTModulo->onWaiting = [&waiting](const QString &text) {
            waiting.reset();
            if (!text.isEmpty())
                waiting = ui::showWaitNotice(text, nullptr);
        };
        // The store named by the settings read at start-up, and nothing else.
        DTModulo->setServer(core::settings().server);
        // A table too damaged to open names the copy to put back.
        DTModulo->onError = [&copies](const QString &message) {
            const bool damaged = message.contains(QStringLiteral("danificado")) ||
                                 message.contains(QStringLiteral("não é um banco de dados"));
            ui::standardErrorBox(damaged ? message + QLatin1Char('\n') + copies.restoreAdvice()
                                         : message);
        };
        ui::guarded([&] { DTModulo->DataModuleCreate(options.programDirectory); });
        // Other counters' changes show while the program idles and as windows open.
        watch = DTModulo->watch();
        DTModulo->onError = [](const QString &message) { ui::standardErrorBox(message); };
        DTModulo->onWaiting = nullptr;
    }
    created.add(FrmCalend, new TFrmCalend(nullptr, TFrmCalend::Build::WhenShown));
    created.add(FrmCstFilme, new TFrmCstFilme);
    created.add(FrmCstDevoluc, new TFrmCstDevoluc);
    created.add(FrmAlug, new TFrmAlug);
    created.add(RltSocio, new TRltSocio);
    created.add(RltFilme, new TRltFilme);
    created.add(FrmQryConsult, new TFrmQryConsult);
    created.add(RltConsAlug, new TRltConsAlug);

    // 4. The splash goes.
    FrmSobre->hide();
    FrmSobre = nullptr;
    splash.reset();

    // 5. The operator check; 6. only an accepted check reaches the main window.
    // Tables that did not open were reported already; nothing to copy then.
    // A server's copies are pg_dump's.
    copies.setTablesOpen(DTModulo->QryAluguel.active() && !DTModulo->tableFiles().isEmpty());
    copies.startIfDue();
    if (FrmSenha->showModal() != QDialog::Accepted)
        return false;
    // The counter's money windows are the operator's only: made once the
    // check is passed, after every window of the rentals' own.
    created.add(FrmReceber, new TFrmReceber);
    created.add(FrmPrecos, new TFrmPrecos);
    created.add(FrmDebitos, new TFrmDebitos);
    created.add(FrmPagamentosDia, new TFrmPagamentosDia);
    // Once prices are set, receiving follows a confirmed rental and a return.
    QObject::connect(FrmAluguel, &TFrmAluguel::confirmed, FrmReceber,
                     [](qint64 controle) { ui::guarded([&] { FrmReceber->offer(controle); }); });
    QObject::connect(FrmDevoluc, &TFrmDevoluc::returned, FrmReceber,
                     [](qint64 controle) { ui::guarded([&] { FrmReceber->offer(controle); }); });
    // Damage is looked for once the operator is in, never slowing start-up.
    if (const QStringList files = DTModulo->tableFiles(); !files.isEmpty())
        check = std::make_unique<store::QuickCheck>(
            files, [](const QString &report) { ui::standardErrorBox(report); },
            [&copies] { return copies.restoreAdvice(); });
    QObject::connect(FrmMenu, &TFrmMenu::closed, [] { QCoreApplication::exit(0); });
    FrmMenu->centreOnDesktop();
    FrmMenu->show();
    QCoreApplication::exec();
    return true;
}

} // namespace

namespace {

// An installed program's first run in a user's own data folder gets the four
// empty tables, as a build folder gets them from the build. A folder named
// by [Banco] Pasta= is the shop's: nothing is made there.
void makeTablesIfNone(const QString &dir)
{
    for (const store::TableDef *def : store::schema::all())
        if (QFileInfo::exists(dir + QString::fromLatin1(def->fileName)))
            return;
    store::schema::createTables(dir);
}

// Fills in the settings file and the tables' folder the options leave out;
// false (after telling why) when the folder cannot be used.
bool findFolders(StartupOptions &options)
{
    if (!options.settingsFile.isEmpty() && !options.programDirectory.isEmpty()) {
        core::keepNewFilesPrivate(options.programDirectory);
        return true;
    }
    const core::DataFolder folder = core::dataFolder();
    core::keepNewFilesPrivate(options.programDirectory.isEmpty() ? folder.tables
                                                                 : options.programDirectory);
    const QString problem = folder.ok() ? folder.prepare() : folder.problem;
    if (!problem.isEmpty()) {
        ui::standardErrorBox(problem);
        return false;
    }
    if (folder.inUserFolder && !folder.moved)
        ui::guarded([&] { makeTablesIfNone(folder.tables); });
    if (options.settingsFile.isEmpty())
        options.settingsFile = folder.settingsFile;
    if (options.programDirectory.isEmpty())
        options.programDirectory = folder.tables;
    return true;
}

} // namespace

int runZendra(const StartupOptions &given)
{
    ui::installPortuguese();
    ui::installDefaultFont();
    StartupOptions options = given;
    if (!findFolders(options))
        return 1;
    core::setSettings(core::Settings::load(options.settingsFile));

    // A post waiting for another counter's lock keeps the windows live.
    ui::LockWaitNotice lockWait;
    store::setLockWait(&lockWait);
    struct Uninstall
    {
        ~Uninstall() { store::setLockWait(nullptr); }
    } uninstall;

    ShopCopies copies;
    if (!copies.open(options.programDirectory, options.settingsFile))
        return 1;
    const bool sair = runWindows(options, copies);
    // The windows and the data module are gone: every post is in the files.
    copies.finish(sair);
    return 0;
}
