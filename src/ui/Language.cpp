/*
 * Makes Brazilian Portuguese the default locale and installs Qt's catalogue as a child of the
 * application. The child's object name marks it as installed, so a later call finds it and returns
 * true.
 */
#include "Language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace ui {

namespace {
const QString qtCatalogue = QStringLiteral("qtbase_pt_BR");
}

bool installPortuguese()
{
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    QCoreApplication *app = QCoreApplication::instance();
    // The locale is set by now, but there is no application to hold a translator.
    if (!app)
        return false;
    if (app->findChild<QTranslator *>(qtCatalogue, Qt::FindDirectChildrenOnly))
        return true;
    auto *translator = new QTranslator(app);
    translator->setObjectName(qtCatalogue);
    const QString folders[] = {
        QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
        QLibraryInfo::path(QLibraryInfo::TranslationsPath),
    };
    for (const QString &folder : folders) {
        if (translator->load(qtCatalogue, folder)) {
            QCoreApplication::installTranslator(translator);
            return true;
        }
    }
    // Left in place, the named child would make the next call report success.
    delete translator;
    return false;
}

} // namespace ui
