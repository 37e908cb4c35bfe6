#include "support/AlertAnswerer.h"

#include "framework/ui/AlertWindow.h"
#include "support/Testing.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace {

QString textOf(const QWidget& window, const QString& name)
{
    const auto* label = window.findChild<QLabel*>(name);
    return label ? label->text().remove(QChar(0x200B)) : QString();
}

} // namespace

AlertAnswerer::AlertAnswerer(const QStringList& buttons)
{
    for (const QString& button : buttons)
        willPress(button);
    qApp->installEventFilter(this);
}

void AlertAnswerer::willPress(const QString& button, bool tickingTheBox)
{
    answers_.push_back({button, tickingTheBox});
}

QStringList AlertAnswerer::messages() const
{
    QStringList messages;
    for (const Alert& alert : alerts_)
        messages << alert.message;
    return messages;
}

bool AlertAnswerer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Show || event->spontaneous())
        return false;

    if (const QPointer window = qobject_cast<AlertWindow*>(watched)) {
        QTimer::singleShot(0, this, [this, window] {
            if (window)
                answer(*window);
        });
    }
    return false;
}

void AlertAnswerer::answer(QWidget& window)
{
    Answer answer;
    if (!answers_.empty()) {
        answer = answers_.front();
        answers_.pop_front();
    }

    Alert alert{textOf(window, "mainMessage"), textOf(window, "secondaryMessage")};
    alert.window = window.parentWidget();
    const auto buttons = window.findChildren<QPushButton*>();
    QPushButton* chosen = buttons.last();
    for (QPushButton* button : buttons) {
        alert.buttons.prepend(button->text());
        if (button->text() == answer.button)
            chosen = button;
    }
    if (auto* checkBox = window.findChild<QCheckBox*>()) {
        alert.checkBox = checkBox->text();
        checkBox->setChecked(answer.ticksTheBox);
    }
    alerts_.push_back(alert);

    if (answer.button == escape)
        return QTest::keyClick(&window, Qt::Key_Escape);

    EXPECT_TRUE(answer.button.isEmpty() || chosen->text() == answer.button)
        << "No button " << qPrintable(answer.button) << " in the alert " << qPrintable(alert.message);
    QTest::mouseClick(chosen, Qt::LeftButton);
}
