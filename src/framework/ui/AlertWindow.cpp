#include "framework/ui/AlertWindow.h"

#include "framework/core/Strings.h"
#include "framework/ui/Buttons.h"
#include "platform/system/UserDefaults.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QPainter>
#include <QWindow>

namespace {

constexpr int textWidth = 380;
constexpr QChar zeroWidthSpace(0x200B);

/// A coloured disc with an exclamation mark, which upside down is the "i" of an information.
class Badge final : public QWidget {
public:
    explicit Badge(AlertStyle style)
        : style_(style)
    {
        setFixedSize(44, 44);
    }

private:
    QColor color() const
    {
        switch (style_) {
        case AlertStyle::Informational: return 0x3B82F6;
        case AlertStyle::Critical: return 0xE5484D;
        default: return 0xE08A00;
        }
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(QRectF(rect()).center());
        if (style_ == AlertStyle::Informational)
            painter.rotate(180);

        painter.setPen(Qt::NoPen);
        painter.setBrush(color());
        painter.drawEllipse(QPointF(), 20, 20);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(-2, -11, 4, 14), 2, 2);
        painter.drawEllipse(QPointF(0, 9), 2.4, 2.4);
    }

    AlertStyle style_;
};

/// Lets a word that is wider than the alert, such as a path, wrap instead of being cut off.
QString breakable(const QString& text, const QFontMetrics& metrics)
{
    QString result;
    int wordWidth = 0;
    for (const QChar character : text) {
        wordWidth = character.isSpace() ? 0 : wordWidth + metrics.horizontalAdvance(character);
        if (wordWidth > textWidth * 9 / 10 && !character.isLowSurrogate()) {
            result += zeroWidthSpace;
            wordWidth = 0;
        }
        result += character;
    }
    return result;
}

QLabel* makeLabel(const QString& text, const QString& name, const QFont& font)
{
    auto* label = new QLabel;
    label->setObjectName(name);
    label->setFont(font);
    // File names and tags end up here, and must not be read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(breakable(text, label->fontMetrics()));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The breaks are only for the eye: a path copied from here must open as it is.
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::changed, label,
                     [label](QClipboard::Mode mode) {
                         QClipboard* clipboard = QGuiApplication::clipboard();
                         if (const QString copied = clipboard->text(mode);
                             label->hasSelectedText() && copied.contains(zeroWidthSpace))
                             clipboard->setText(QString(copied).remove(zeroWidthSpace), mode);
                     });
    label->setWordWrap(true);
    label->setFixedWidth(textWidth);
    label->setFixedHeight(std::max(0, label->heightForWidth(textWidth)));
    return label;
}

QStringList buttonTitles(const AlertInfo& info)
{
    QStringList titles;
    for (const QString& title : {info.mainButton, info.secondaryButton, info.tertiaryButton}) {
        if (title.isEmpty())
            break;
        titles << title;
    }
    return titles.isEmpty() ? QStringList{localized("OK")} : titles;
}

} // namespace

AlertWindow::AlertWindow(const AlertInfo& info, QWidget* window)
    : QDialog(window ? window->window() : nullptr)
    , dontDisplayPrefs_(info.dontDisplayPrefs)
    , answerKey_(info.remembersAnswer && !info.dontDisplayPrefs.isEmpty() ? info.answerKey() : QString())
{
    setWindowTitle(QApplication::applicationDisplayName());
    setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    setAttribute(Qt::WA_QuitOnClose, false);
    setAccessibleName(info.mainMessage);
    setAccessibleDescription(info.secondaryMessage);

    auto* body = new QHBoxLayout;
    body->setSpacing(16);
    body->addWidget(new Badge(info.style), 0, Qt::AlignTop);
    body->addLayout(makeTexts(info), 1);

    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(18);
    layout->addLayout(body);
    layout->addLayout(makeButtons(info));

    if (!window) {
        // Placed over the front window without being its child, since the alert may have to outlive it.
        create();
        windowHandle()->setTransientParent(QGuiApplication::focusWindow());
    }
}

QLayout* AlertWindow::makeTexts(const AlertInfo& info)
{
    QFont heading = font();
    heading.setBold(true);
    heading.setPointSizeF(heading.pointSizeF() * 1.1);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(8);
    texts->setAlignment(Qt::AlignVCenter);
    texts->addWidget(makeLabel(info.mainMessage, "mainMessage", heading));
    if (!info.secondaryMessage.isEmpty())
        texts->addWidget(makeLabel(info.secondaryMessage, "secondaryMessage", font()));

    if (!info.dontDisplayPrefs.isEmpty()) {
        const bool hasTitle = !info.dontDisplayMessage.isEmpty();
        dontDisplay_ =
            new QCheckBox(hasTitle ? info.dontDisplayMessage : localized("Do not show this message again"));
        texts->addSpacing(4);
        texts->addWidget(dontDisplay_);
    }
    return texts;
}

QLayout* AlertWindow::makeButtons(const AlertInfo& info)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch();

    const QStringList titles = buttonTitles(info);
    for (int index = int(titles.size()) - 1; index >= 0; --index) {
        const QString& title = titles[index];
        const auto answer = AlertButton(int(AlertButton::Main) + index);
        auto* button = new ZVWiderButton(QString(title).replace('&', "&&"), this);
        connect(button, &QPushButton::clicked, this, [this, answer] { finish(answer); });
        row->addWidget(button);

        if (answer == AlertButton::Main) {
            button->setDefault(true);
            button->setFocus();
        }
        const bool declines = titles.size() == 1 || title == localized("Cancel") || title == localized("No");
        if (declines && !escapeButton_)
            escapeButton_ = answer;
    }
    answer_ = escapeButton_.value_or(AlertButton(int(AlertButton::Main) + titles.size() - 1));
    return row;
}

void AlertWindow::reject()
{
    if (escapeButton_)
        finish(*escapeButton_);
}

void AlertWindow::finish(AlertButton answer)
{
    answer_ = answer;
    if (dontDisplay_)
        defaults().setValue(dontDisplayPrefs_, dontDisplay_->isChecked());
    if (!answerKey_.isEmpty())
        defaults().setValue(answerKey_, int(answer));
    accept();
}
