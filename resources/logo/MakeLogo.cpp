// Writes the about window's logo as the JPEG file the program decodes at
// run time and, given a folder, the program's icon in the sizes desktops ask
// for, as a hicolor theme tree. Run at build time:
// zendra-make-logo OUTPUT.jpg [ICONS NAME]
#include "ui/Pictures.h"

#include <QDir>
#include <QGuiApplication>
#include <QImageWriter>
#include <cstdio>

namespace {
bool write(const QImage &image, const QString &path, const char *format)
{
    QImageWriter writer(path, format);
    writer.setQuality(95);
    if (writer.write(image))
        return true;
    std::fprintf(stderr, "zendra-make-logo: %s: %s\n", qPrintable(path),
                 qPrintable(writer.errorString()));
    return false;
}
} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "uso: zendra-make-logo ARQUIVO.jpg [PASTA_DOS_ICONES NOME]\n");
        return 2;
    }
    if (!write(ui::drawLogo().convertToFormat(QImage::Format_RGB32),
               QString::fromLocal8Bit(argv[1]), "jpeg"))
        return 1;
    if (argc == 2)
        return 0;
    const QDir icons(QString::fromLocal8Bit(argv[2]));
    const QString name = QString::fromLocal8Bit(argv[3]) + QStringLiteral(".png");
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString dir = QStringLiteral("%1x%1/apps").arg(size);
        if (!icons.mkpath(dir) ||
            !write(ui::drawLogoIcon(size), icons.filePath(dir + QLatin1Char('/') + name), "png"))
            return 1;
    }
    return 0;
}
