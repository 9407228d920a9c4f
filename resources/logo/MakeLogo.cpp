// Writes the about window's logo as the JPEG file the program decodes at
// run time. Run at build time: zendra-make-logo OUTPUT.jpg
#include "ui/Pictures.h"

#include <QGuiApplication>
#include <QImageWriter>
#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "uso: zendra-make-logo ARQUIVO.jpg\n");
        return 2;
    }
    QImageWriter writer(QString::fromLocal8Bit(argv[1]), "jpeg");
    writer.setQuality(95);
    if (!writer.write(ui::drawLogo().convertToFormat(QImage::Format_RGB32))) {
        std::fprintf(stderr, "zendra-make-logo: %s\n", qPrintable(writer.errorString()));
        return 1;
    }
    return 0;
}
