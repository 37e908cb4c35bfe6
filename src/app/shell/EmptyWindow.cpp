#include "app/shell/EmptyWindow.h"

#include "app/shell/AboutWindow.h"
#include "framework/core/Strings.h"
#include "framework/ui/Buttons.h"
#include "framework/ui/CommandTable.h"

#include <QBoxLayout>
#include <QLabel>

EmptyWindow::EmptyWindow()
{
    auto* icon = new QLabel;
    icon->setPixmap(applicationIcon().pixmap(QSize(96, 96), devicePixelRatioF()));
    auto* hint = new QLabel(localized("Drop sound files here to open them."));
    hint->setForegroundRole(QPalette::PlaceholderText);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (const Command& command : {command::newDocument, command::openDocument}) {
        auto* button = new ZVWiderButton(localized(command.title));
        connect(button, &QPushButton::clicked, this, [command] { performCommand(command); });
        // New needs a kind of document to make, which a plug may bring.
        commandButtons_.push_back({button, command});
        buttons->addWidget(button);
    }
    buttons->addStretch();

    setCentralWidget(new QWidget);
    auto* column = new QVBoxLayout(centralWidget());
    column->setSpacing(14);
    column->addStretch();
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addWidget(hint, 0, Qt::AlignHCenter);
    column->addLayout(buttons);
    column->addStretch();
    resize(760, 300);
}

void EmptyWindow::showEvent(QShowEvent* event)
{
    for (const auto& [button, command] : commandButtons_)
        button->setEnabled(validateCommand(command, this).enabled);
    QMainWindow::showEvent(event);
}
