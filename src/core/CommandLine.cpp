/*
 * Turns one Help description into the texts a command-line program shows: the --help text in
 * fixed-width columns, a manual page in roff, the version line and the short usage after a wrong
 * call. standardOptions looks through the arguments before the program's own parsing and hands
 * back an exit status when it has answered. The two long texts draw on the same option list, exit
 * statuses and data-folder paragraph, so a change to one of these shows in both.
 */
#include "CommandLine.h"

#include "DataFolder.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <cstring>

#ifndef ZENDRA_VERSION
// Has to be a string literal, since it is used inside QStringLiteral.
#define ZENDRA_VERSION "0"
#endif

namespace core::cli {

namespace {

constexpr int width = 79;
constexpr int termColumn = 24;

const char dataFolderText[] =
    "Quando roda de uma pasta própria (onde estão as tabelas, ou que ele pode gravar), o "
    "Zendra II guarda o ZendraII.ini e as tabelas nessa pasta. Instalado, guarda-os na pasta "
    "dos dados do usuário, $XDG_DATA_HOME/ZendraII (normalmente ~/.local/share/ZendraII), "
    "criada na primeira vez. Nos dois casos, [Banco] Pasta= no ZendraII.ini pode indicar outra "
    "pasta para as tabelas, as cópias e os bloqueios; o ZendraII.ini fica onde está.";

const std::vector<Entry> standardExits = {
    {"0", "tudo feito"},
    {"1", "falhou (pasta, tabelas, arquivo ou servidor); a mensagem diz o motivo"},
    {"2", "chamada errada (opção desconhecida, argumento faltando ou sobrando)"},
};

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

void put(FILE *to, const QString &text)
{
    std::fputs(text.toUtf8().constData(), to);
    std::fflush(to);
}

// Words of text filled into lines of the width, each line starting with indent.
QString wrapped(const QString &text, const QString &indent, const QString &firstIndent)
{
    // Greedy fill: a word joins the line while the line, one space and the word stay within 79
    // characters. A longer word is not split and runs past the edge. Only the first line starts
    // with firstIndent, which is how entries() puts a term beside its text.
    QString out;
    QString line = firstIndent;
    // Stops a space from following the indent, and a word too long for the width from leaving a
    // line with nothing but the indent before it.
    bool empty = true; // nothing after the indent yet
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!empty && line.size() + 1 + word.size() > width) {
            out += line + QLatin1Char('\n');
            line = indent;
            empty = true;
        }
        if (!empty)
            line += QLatin1Char(' ');
        line += word;
        empty = false;
    }
    return out + line + QLatin1Char('\n');
}

QStringList paragraphs(const char *text)
{
    QStringList out;
    // simplified() turns single line breaks and runs of spaces into one space, so the line breaks
    // inside a description's paragraph do not reach the output.
    for (const QString &p : u(text).split(QStringLiteral("\n\n"), Qt::SkipEmptyParts))
        out << p.simplified();
    return out;
}

std::vector<Entry> allOptions(const Help &help)
{
    // Works on a copy, so the two standard options come last in the list and the program's own
    // description stays unchanged.
    std::vector<Entry> options = help.options;
    options.push_back({"-h, --help", "mostra esta ajuda e sai"});
    options.push_back({"--version", "mostra a versão e sai"});
    return options;
}

// Terms in a column, their texts beside them from column.
QString entries(const std::vector<Entry> &list, int column = termColumn)
{
    const QString indent(column, QLatin1Char(' '));
    QString out;
    for (const Entry &e : list) {
        const QString term = QStringLiteral("  ") + u(e.term);
        // Two spaces must remain between term and text. With the column at 24, "-h, --help" takes
        // 12 with its indent and shares the line; a term of more than 20 characters gets a line of
        // its own, with the text below it.
        if (term.size() + 2 <= column)
            out += wrapped(u(e.text), indent, term.leftJustified(column));
        else
            out += term + QLatin1Char('\n') + wrapped(u(e.text), indent, indent);
    }
    return out;
}

// Text for a manual page: backslashes and dashes escaped, no line starting
// with a control character.
QString roff(const QString &text)
{
    QString t = text;
    // Backslashes go first: done after the dashes, this step would also escape the backslash of
    // each "\-" and spoil it.
    t.replace(QLatin1Char('\\'), QStringLiteral("\\e"));
    t.replace(QLatin1Char('-'), QStringLiteral("\\-"));
    // "\&" prints nothing but keeps roff from reading the line as a request. Only the start of the
    // text is tested, so the text should be a single line.
    if (t.startsWith(QLatin1Char('.')) || t.startsWith(QLatin1Char('\'')))
        t.prepend(QStringLiteral("\\&"));
    return t;
}

QString roffEntries(const std::vector<Entry> &list)
{
    QString out;
    for (const Entry &e : list)
        out += QStringLiteral(".TP\n.B %1\n%2\n").arg(roff(u(e.term)), roff(u(e.text)));
    return out;
}

} // namespace

QString versionText(const Help &help)
{
    return QStringLiteral("%1 (Zendra II) %2\n").arg(u(help.name), QStringLiteral(ZENDRA_VERSION));
}

QString helpText(const Help &help)
{
    QString out;
    for (std::size_t i = 0; i < help.usage.size(); ++i)
        out += QStringLiteral("%1 %2 %3\n")
                   .arg(i == 0 ? QStringLiteral("Uso:") : QStringLiteral("    "), u(help.name),
                        u(help.usage[i]));
    // The summary is kept in the form the manual's NOME section wants, without a final stop; here
    // it stands as a sentence, so it gets a capital and a stop.
    QString summary = u(help.summary);
    summary[0] = summary[0].toUpper();
    out += summary + QStringLiteral(".\n");
    for (const QString &p : paragraphs(help.description))
        out += QLatin1Char('\n') + wrapped(p, QString(), QString());
    out += QStringLiteral("\nOpções:\n") + entries(allOptions(help));
    if (!help.examples.empty()) {
        out += QStringLiteral("\nExemplos:\n");
        for (const Entry &e : help.examples)
            out += QStringLiteral("  ") + u(e.term) + QLatin1Char('\n') +
                   wrapped(u(e.text), QStringLiteral("      "), QStringLiteral("      "));
    }
    if (help.takesDataFolder)
        out += QStringLiteral("\nPasta dos dados:\n") +
               wrapped(u(dataFolderText), QStringLiteral("  "), QStringLiteral("  "));
    // Exit statuses are short, so a column of 6 is enough: "  2" and the two spaces after it take
    // 5.
    out += QStringLiteral("\nSituação de saída:\n") +
           entries(help.exitStatus.empty() ? standardExits : help.exitStatus, 6);
    return out;
}

QString manualPage(const Help &help)
{
    const QString name = u(help.name);
    // These two lines are roff comments. The coding mark counts only in the first two lines of a
    // page, so nothing may go before it.
    QString out = QStringLiteral(".\\\" -*- coding: UTF-8 -*-\n"
                                 ".\\\" Made from the program's --help description; edit that.\n");
    out += QStringLiteral(".TH %1 1 \"\" \"Zendra II %2\" \"Zendra II\"\n")
               .arg(roff(name.toUpper()), QStringLiteral(ZENDRA_VERSION));
    // The form "name \- summary" on one line is what whatis and apropos index.
    out += QStringLiteral(".SH NOME\n%1 \\- %2\n").arg(roff(name), roff(u(help.summary)));
    // The forms of the call left-aligned, unhyphenated, one per line.
    out += QStringLiteral(".SH SINOPSE\n.ad l\n.nh\n");
    // The name and its form are filled into one output line; ".br" starts a new one before each
    // form but the first.
    for (std::size_t i = 0; i < help.usage.size(); ++i)
        out += QStringLiteral("%1.B %2\n%3\n")
                   .arg(i == 0 ? QString() : QStringLiteral(".br\n"), roff(name),
                        roff(u(help.usage[i])));
    // Turns hyphenation and the normal adjustment back on, or the rest of the page would be set
    // like the synopsis.
    out += QStringLiteral(".hy\n.ad\n");
    out += QStringLiteral(".SH DESCRIÇÃO\n");
    const QStringList text = paragraphs(help.description);
    for (int i = 0; i < text.size(); ++i)
        out += (i == 0 ? QString() : QStringLiteral(".PP\n")) + roff(text[i]) + QLatin1Char('\n');
    out += QStringLiteral(".SH OPÇÕES\n") + roffEntries(allOptions(help));
    if (!help.examples.empty())
        out += QStringLiteral(".SH EXEMPLOS\n") + roffEntries(help.examples);
    if (help.takesDataFolder)
        out +=
            QStringLiteral(".SH PASTA DOS DADOS\n") + roff(u(dataFolderText)) + QLatin1Char('\n');
    out += QStringLiteral(".SH SITUAÇÃO DE SAÍDA\n") +
           roffEntries(help.exitStatus.empty() ? standardExits : help.exitStatus);
    if (!help.seeAlso.empty()) {
        out += QStringLiteral(".SH VEJA TAMBÉM\n");
        QStringList pages;
        // "zendra-tables(1)" is split at the parenthesis because .BR sets its arguments in
        // alternating bold and roman and joins them without spaces. The " ," of the join below is
        // one more argument, so the comma sits right after the section.
        for (const char *page : help.seeAlso) {
            const QString p = u(page);
            const int open = p.indexOf(QLatin1Char('('));
            pages << QStringLiteral(".BR %1 %2").arg(roff(p.left(open)), p.mid(open));
        }
        out += pages.join(QStringLiteral(" ,\n")) + QLatin1Char('\n');
    }
    return out;
}

std::optional<int> standardOptions(const Help &help, int argc, char **argv)
{
    // Set even when no standard option is given, because the user's data folder is named after the
    // application.
    QCoreApplication::setApplicationName(QLatin1String(applicationName));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZENDRA_VERSION));
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        // What follows "--" is an operand, so a "--help" there is left to the program.
        if (std::strcmp(a, "--") == 0)
            break;
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
            // The first standard option found wins, wherever it stands among the arguments, and
            // the rest of the call is not checked.
            put(stdout, qgetenv("ZENDRA_HELP_FORMAT") == "man" ? manualPage(help) : helpText(help));
            return 0;
        }
        if (std::strcmp(a, "--version") == 0) {
            put(stdout, versionText(help));
            return 0;
        }
    }
    return std::nullopt;
}

int usageError(const Help &help, const QString &problem)
{
    // Both values go into one arg() call, so a "%1" inside the problem text, which may quote what
    // the user typed, is not replaced.
    QString out = QStringLiteral("%1: %2\n").arg(u(help.name), problem);
    for (std::size_t i = 0; i < help.usage.size(); ++i)
        out += QStringLiteral("%1 %2 %3\n")
                   .arg(i == 0 ? QStringLiteral("Uso:") : QStringLiteral("    "), u(help.name),
                        u(help.usage[i]));
    out += QStringLiteral("Experimente \"%1 --help\" para mais informações.\n").arg(u(help.name));
    put(stderr, out);
    return 2;
}

QString unknownOption(const QString &option)
{
    return QStringLiteral("Opção desconhecida: \"%1\".").arg(option);
}

bool isOption(const QString &argument)
{
    // Looks only at the length and the first character, so "--" and a negative number such as "-5"
    // count as options too.
    return argument.size() > 1 && argument.startsWith(QLatin1Char('-'));
}

void drawOffscreenWithoutDisplay()
{
#ifdef Q_OS_LINUX
    // A platform the user has chosen is left alone. Qt reads the variable when the application
    // object is built, so a later change would have no effect.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
}

} // namespace core::cli
