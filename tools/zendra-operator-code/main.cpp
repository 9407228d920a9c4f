// zendra-operator-code [--gerente] [DIR]: sets the operator code (or, with
// --gerente, the manager's code) of the program in DIR (or of the data
// folder). The code is read twice without echo from a terminal, or once from
// standard input otherwise, and only its salted hash is written to
// ZendraII.ini.
#include "core/CommandLine.h"
#include "core/DataFolder.h"
#include "core/FileModes.h"
#include "core/ManagerCode.h"
#include "core/OperatorCode.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <string>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
// Gives the Windows functions their POSIX names, so that main can test standard input with one
// expression on both platforms.
#define isatty _isatty
#define fileno _fileno
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace {

// Replaces the operator's or the manager's code in a ZendraII.ini. main first settles which file
// is meant, then gets the code through askQuietly at a terminal or straight from readLine
// otherwise, checks it, and hands its hash to the matching store function. Each check returns 1
// before store is reached, so a rejected code leaves the stored one as it was. The program's own
// prompts and messages go to standard error.
const core::cli::Help help = {
    "zendra-operator-code",
    "define um novo código do operador (ou do gerente) do Zendra II",
    {"[--gerente] [PASTA]"},
    "Define o código do operador que o Zendra II pede ao iniciar, no ZendraII.ini de PASTA (a "
    "pasta de um programa que roda de uma pasta própria) ou, sem PASTA, no ZendraII.ini da "
    "pasta dos dados. Num terminal, o novo código é pedido duas vezes, sem eco; fora dele, é "
    "lido da primeira linha da entrada padrão. Só um hash PBKDF2 com sal do código é gravado; "
    "o resto do arquivo fica como estava.\n\n"
    "Com --gerente, define do mesmo modo o código do gerente, pedido antes de mudar um preço "
    "e antes de estornar um pagamento (Caixa); enquanto não houver um, essas duas ações não "
    "fazem nada.",
    {{"--gerente", "define o código do gerente em vez do código do operador"}},
    {{"zendra-operator-code", "troca o código do programa instalado, para este usuário"},
     {"printf '%s\\n' NOVOCODIGO | zendra-operator-code /opt/zendra",
      "troca o código do programa em /opt/zendra, lido da entrada padrão"}},
    true,
    {},
    {"ZendraII(1)"},
};

void say(const char *text)
{
    std::fputs(text, stderr);
    // A prompt ends without a newline, so it is pushed out at once rather than left waiting in a
    // buffer while the program reads.
    std::fflush(stderr);
}

// One line from stdin without its line ending; false at end of input.
bool readLine(std::string &line)
{
    line.clear();
    // An int, not a char, so that EOF stays distinct from a byte of value 255.
    int c;
    // Tells an empty line from no input: "\n" returns true with an empty line, and main then
    // reports a blank code, while immediate end of input returns false. A last line without a
    // newline still counts as read.
    bool any = false;
    while ((c = std::fgetc(stdin)) != EOF) {
        any = true;
        if (c == '\n')
            break;
        line.push_back(static_cast<char>(c));
    }
    // Input with Windows line endings leaves a carriage return that would become part of the code:
    // "abc\r\n" gives "abc". Only one is removed.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return any;
}

// Turns the terminal's echo off for its lifetime.
class NoEcho
{
public:
    NoEcho()
    {
#ifdef Q_OS_WIN
        m_handle = GetStdHandle(STD_INPUT_HANDLE);
        // Fails when the handle is not a console; m_active then stays false and the destructor
        // changes nothing.
        if (GetConsoleMode(m_handle, &m_mode))
            m_active = SetConsoleMode(m_handle, m_mode & ~ENABLE_ECHO_INPUT);
#else
        if (tcgetattr(STDIN_FILENO, &m_saved) == 0) {
            // Changed on a copy, so that m_saved keeps the exact settings the destructor has to
            // put back.
            termios quiet = m_saved;
            // Only the echo bit is cleared. Line editing stays on, so backspace still works and
            // input arrives when Enter is pressed.
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            m_active = tcsetattr(STDIN_FILENO, TCSANOW, &quiet) == 0;
        }
#endif
    }
    ~NoEcho()
    {
        // Restores only what the constructor did change; otherwise the saved mode may never have
        // been filled in.
        if (!m_active)
            return;
#ifdef Q_OS_WIN
        SetConsoleMode(m_handle, m_mode);
#else
        tcsetattr(STDIN_FILENO, TCSANOW, &m_saved);
#endif
    }
    // Two objects holding the same saved mode would each restore it, the first one while the other
    // still needs the echo off.
    NoEcho(const NoEcho &) = delete;
    NoEcho &operator=(const NoEcho &) = delete;

private:
    bool m_active = false;
#ifdef Q_OS_WIN
    HANDLE m_handle = nullptr;
    DWORD m_mode = 0;
#else
    termios m_saved{};
#endif
};

bool askQuietly(const char *prompt, std::string &answer)
{
    // Echo goes off before the prompt shows, so nothing typed after it echoes.
    NoEcho quiet;
    say(prompt);
    const bool ok = readLine(answer);
    // The Enter that ended the answer was not echoed, so without this the next message would
    // continue on the prompt's line.
    say("\n");
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    if (const auto done = core::cli::standardOptions(help, argc, argv))
        return *done;
    QCoreApplication application(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    const bool manager = !args.isEmpty() && args[0] == QLatin1String("--gerente");
    if (manager)
        args.removeFirst();
    // Checking the first argument is enough: an option placed after a folder makes two arguments
    // and is turned down by the count below.
    if (!args.isEmpty() && core::cli::isOption(args[0]))
        return core::cli::usageError(help, core::cli::unknownOption(args[0]));
    if (args.size() > 1)
        return core::cli::usageError(help, QStringLiteral("Argumentos a mais."));
    QString ini;
    if (args.isEmpty()) {
        const core::DataFolder folder = core::dataFolder();
        // prepare() is called only for the data folder, and an empty text means success. A folder
        // named by the user must already exist.
        if (const QString problem = folder.prepare(); !problem.isEmpty()) {
            std::fprintf(stderr, "zendra-operator-code: %s\n", problem.toUtf8().constData());
            return 1;
        }
        ini = folder.settingsFile;
    } else {
        if (!QFileInfo(args[0]).isDir()) {
            say("zendra-operator-code: o diretório não existe.\n");
            return 1;
        }
        ini = QDir(args[0]).filePath(QStringLiteral("ZendraII.ini"));
    }
    std::fprintf(stderr, "Arquivo de configurações: %s\n",
                 QDir::toNativeSeparators(ini).toUtf8().constData());
    // Must come before store, which writes into this folder.
    core::keepNewFilesPrivate(QFileInfo(ini).absolutePath());

    std::string code;
    if (isatty(fileno(stdin))) {
        std::string again;
        // The second prompt appears only if the first answer was read; end of input at either one
        // gives up.
        if (!askQuietly(manager ? "Novo código do gerente: " : "Novo código do operador: ", code) ||
            !askQuietly("Repita o código: ", again)) {
            say("zendra-operator-code: nenhum código foi lido.\n");
            return 1;
        }
        // Compared as raw bytes, before any decoding, so the two entries must match exactly.
        if (code != again) {
            say("zendra-operator-code: os códigos não conferem; nada foi alterado.\n");
            return 1;
        }
    } else if (!readLine(code)) {
        say("zendra-operator-code: nenhum código foi lido.\n");
        return 1;
    }

    const QString text = QString::fromUtf8(code.data(), static_cast<qsizetype>(code.size()));
    // Tested before the minimum length, so that pressing Enter twice, or piping an empty first
    // line, gets its own message.
    if (text.isEmpty()) {
        say("zendra-operator-code: o código não pode ficar em branco.\n");
        return 1;
    }
    // Counts code points, not QString's UTF-16 units: a character that takes a surrogate pair
    // counts as one here, though text.size() would say two.
    if (text.toUcs4().size() < core::operatorCode::minimumLength) {
        std::fprintf(stderr, "zendra-operator-code: o código precisa ter pelo menos %d caracteres; "
                             "nada foi alterado.\n",
                     core::operatorCode::minimumLength);
        return 1;
    }
    if (text.size() > core::operatorCode::maximumLength) {
        std::fprintf(stderr, "zendra-operator-code: o código pode ter no máximo %d caracteres.\n",
                     core::operatorCode::maximumLength);
        return 1;
    }
    const QString hash = core::operatorCode::hash(text);
    // Both codes are hashed by the same function; only the store differs.
    if (!(manager ? core::managerCode::store(ini, hash) : core::operatorCode::store(ini, hash))) {
        say("zendra-operator-code: não foi possível gravar ZendraII.ini.\n");
        return 1;
    }
    say(manager ? "Código do gerente alterado.\n" : "Código do operador alterado.\n");
    return 0;
}
