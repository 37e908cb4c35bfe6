#include "app/shell/AboutWindow.h"

#include "framework/core/Strings.h"
#include "framework/ui/Icons.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QLabel>
#include <QPointer>

namespace {

QDialog* makeAboutWindow()
{
    auto* window = new QDialog;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(localized("About Korvane Vell"));

    auto* icon = new QLabel;
    icon->setPixmap(applicationIcon().pixmap(QSize(96, 96), window->devicePixelRatioF()));

    auto* name = new QLabel(localized("Korvane Vell"));
    QFont large = name->font();
    large.setPointSizeF(large.pointSizeF() * 1.7);
    large.setWeight(QFont::DemiBold);
    name->setFont(large);

    auto* version = new QLabel(localized("Version %@", QApplication::applicationVersion()));
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* maker = new QLabel(localized("An audio editor by Brindlecor"));
    maker->setForegroundRole(QPalette::PlaceholderText);

    auto* column = new QVBoxLayout(window);
    column->setContentsMargins(56, 28, 56, 28);
    column->setSizeConstraint(QLayout::SetFixedSize);
    for (QLabel* label : {icon, name, version, maker})
        column->addWidget(label, 0, Qt::AlignHCenter);
    return window;
}

} // namespace

QIcon applicationIcon()
{
    return tintedIcon("application");
}

QIcon applicationWindowIcon()
{
    // The desktop asks for the sizes that an icon has, so it gets pictures rather than a drawing. Each
    // window sends them all to the display, converted, when it is made and when it is first shown: a
    // picture of 192 would be four fifths of those bytes, for switchers that scale a smaller one well.
    const QIcon drawing = applicationIcon();
    QIcon icon;
    for (const int side : {16, 32, 48, 96})
        icon.addPixmap(drawing.pixmap(QSize(side, side), 1.0));
    return icon;
}

void showAboutWindow()
{
    static QPointer<QDialog> window;
    if (!window)
        window = makeAboutWindow();
    window->show();
    window->raise();
    window->activateWindow();
}
