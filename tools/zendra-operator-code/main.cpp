// zendra-operator-code DIR: sets the operator code of the program in DIR.
// The code is read twice without echo from a terminal, or once from
// standard input otherwise, and only its salted hash is written to
// DIR/ZendraII.ini.
#include "core/OperatorCode.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <string>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace {

void say(const char *text)
{
    std::fputs(text, stderr);
    std::fflush(stderr);
}

// One line from stdin without its line ending; false at end of input.
bool readLine(std::string &line)
{
    line.clear();
    int c;
    bool any = false;
    while ((c = std::fgetc(stdin)) != EOF) {
        any = true;
        if (c == '\n')
            break;
        line.push_back(static_cast<char>(c));
    }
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
        if (GetConsoleMode(m_handle, &m_mode))
            m_active = SetConsoleMode(m_handle, m_mode & ~ENABLE_ECHO_INPUT);
#else
        if (tcgetattr(STDIN_FILENO, &m_saved) == 0) {
            termios quiet = m_saved;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            m_active = tcsetattr(STDIN_FILENO, TCSANOW, &quiet) == 0;
        }
#endif
    }
    ~NoEcho()
    {
        if (!m_active)
            return;
#ifdef Q_OS_WIN
        SetConsoleMode(m_handle, m_mode);
#else
        tcsetattr(STDIN_FILENO, TCSANOW, &m_saved);
#endif
    }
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
    say("\n");
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2 || args[1].startsWith(QLatin1Char('-'))) {
        say("uso: zendra-operator-code DIRETORIO\n"
            "Define o código do operador do Zendra II instalado em DIRETORIO.\n");
        return 2;
    }
    const QString directory = args[1];
    if (!QFileInfo(directory).isDir()) {
        say("zendra-operator-code: o diretório não existe.\n");
        return 1;
    }

    std::string code;
    if (isatty(fileno(stdin))) {
        std::string again;
        if (!askQuietly("Novo código do operador: ", code) ||
            !askQuietly("Repita o código: ", again)) {
            say("zendra-operator-code: nenhum código foi lido.\n");
            return 1;
        }
        if (code != again) {
            say("zendra-operator-code: os códigos não conferem; nada foi alterado.\n");
            return 1;
        }
    } else if (!readLine(code)) {
        say("zendra-operator-code: nenhum código foi lido.\n");
        return 1;
    }

    const QString text = QString::fromUtf8(code.data(), static_cast<qsizetype>(code.size()));
    if (text.isEmpty()) {
        say("zendra-operator-code: o código não pode ficar em branco.\n");
        return 1;
    }
    if (text.size() > core::operatorCode::maximumLength) {
        std::fprintf(stderr, "zendra-operator-code: o código pode ter no máximo %d caracteres.\n",
                     core::operatorCode::maximumLength);
        return 1;
    }
    const QString ini = QDir(directory).filePath(QStringLiteral("ZendraII.ini"));
    if (!core::operatorCode::store(ini, core::operatorCode::hash(text))) {
        say("zendra-operator-code: não foi possível gravar ZendraII.ini.\n");
        return 1;
    }
    say("Código do operador alterado.\n");
    return 0;
}
