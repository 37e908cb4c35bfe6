#include "framework/ui/Icons.h"

#include "platform/system/Bundle.h"

#include <QFile>
#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QPixmapCache>
#include <QSvgRenderer>

namespace {

class TintedIconEngine final : public QIconEngine {
public:
    TintedIconEngine(QString name, const QColor& color)
        : name_(std::move(name))
        , color_(color)
    {
    }

    QIconEngine* clone() const override { return new TintedIconEngine(name_, color_); }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const int side = std::min(rect.width(), rect.height());
        QRect square(0, 0, side, side);
        square.moveCenter(rect.center());
        painter->drawPixmap(square,
                            pixmap(square.size() * painter->device()->devicePixelRatioF(), mode, state));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        const int side = std::min(size.width(), size.height());
        const QByteArray color = colorFor(mode).name().toLatin1();
        const QString key = QString("icon %1 %2 %3 %4").arg(name_, color).arg(side).arg(mode);

        QPixmap picture;
        if (side > 0 && !QPixmapCache::find(key, &picture)) {
            picture = render(side, color, mode == QIcon::Disabled ? 0.35 : 1.0);
            QPixmapCache::insert(key, picture);
        }
        return picture;
    }

private:
    QColor colorFor(QIcon::Mode mode) const
    {
        if (color_.isValid() && mode != QIcon::Disabled)
            return color_;
        const auto role = mode == QIcon::Selected ? QPalette::HighlightedText : QPalette::WindowText;
        return QGuiApplication::palette().color(QPalette::Active, role);
    }

    QPixmap render(int side, const QByteArray& color, double opacity) const
    {
        QPixmap picture(side, side);
        picture.fill(Qt::transparent);

        QFile file(resourcePath("icons/" + name_ + ".svg"));
        if (file.open(QIODevice::ReadOnly)) {
            QPainter painter(&picture);
            QSvgRenderer(file.readAll().replace("currentColor", color)).render(&painter);
            // Faded as a whole, so that crossing strokes do not show.
            painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            painter.fillRect(picture.rect(), QColor::fromRgbF(0, 0, 0, float(opacity)));
        }
        return picture;
    }

    QString name_;
    QColor color_;
};

} // namespace

QIcon tintedIcon(const QString& name, const QColor& color)
{
    return QIcon(new TintedIconEngine(name, color));
}
