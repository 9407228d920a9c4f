/*
 * Makes Qt's accessibility layer describe this frame as a tool bar, through a factory that answers
 * null for other classes.
 */
#include "ToolBarFrame.h"

#include <QAccessibleWidget>

namespace ui {

namespace {
QAccessibleInterface *toolBarInterface(const QString &className, QObject *object)
{
    if (className == QLatin1String(ToolBarFrame::staticMetaObject.className()) && object &&
        object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::ToolBar);
    return nullptr;
}
} // namespace

ToolBarFrame::ToolBarFrame(QWidget *parent) : QFrame(parent)
{
    // A static local is initialised once, so later frames do not install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(&toolBarInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace ui
