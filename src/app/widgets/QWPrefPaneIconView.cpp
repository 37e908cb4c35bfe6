#include "app/widgets/QWPrefPaneIconView.h"

#include "framework/core/Strings.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr double imageSize = 32;

QFont labelFont(const QWidget& widget)
{
    QFont font = widget.font();
    font.setPointSizeF(font.pointSizeF() * 0.9);
    return font;
}

QFont captionFont(const QWidget& widget)
{
    QFont font = widget.font();
    font.setBold(true);
    return font;
}

} // namespace

QWPrefPaneIconView::QWPrefPaneIconView(int columns, QWidget* parent)
    : QWidget(parent)
    , columns_(std::max(1, columns))
{
    setAccessibleName(localized("Show All"));
}

void QWPrefPaneIconView::addIcon(Icon icon)
{
    icons_.push_back(std::move(icon));
    dataChanged_ = true;
    updateGeometry();
}

void QWPrefPaneIconView::setSortByCategory(bool sort)
{
    if (sort == sortByCategory_)
        return;
    sortByCategory_ = sort;
    dataChanged_ = true;
    updateGeometry();
    update();
}

void QWPrefPaneIconView::setCategorySortOrder(QStringList order)
{
    categoryOrder_ = std::move(order);
    dataChanged_ = true;
    update();
}

void QWPrefPaneIconView::setDisplayName(std::function<QString(const QString&)> displayName)
{
    displayName_ = std::move(displayName);
}

void QWPrefPaneIconView::setOnChoose(std::function<void(const QString&)> choose)
{
    choose_ = std::move(choose);
}

QString QWPrefPaneIconView::displayName(const QString& category) const
{
    return displayName_ ? displayName_(category) : category;
}

void QWPrefPaneIconView::rebuild() const
{
    dataChanged_ = false;
    bands_.clear();
    const auto byTitle = [](const Icon* left, const Icon* right) {
        return localized(left->title).compare(localized(right->title), Qt::CaseInsensitive) < 0;
    };
    if (sortByCategory_) {
        for (const Icon& icon : icons_) {
            auto band = std::find_if(bands_.begin(), bands_.end(), [&](const auto& members) {
                return members[0]->category == icon.category;
            });
            if (band == bands_.end())
                bands_.push_back({&icon});
            else
                band->push_back(&icon);
        }
        for (auto& band : bands_)
            std::stable_sort(band.begin(), band.end(), byTitle);
        if (!categoryOrder_.isEmpty()) {
            std::vector<std::vector<const Icon*>> ordered;
            for (const QString& category : categoryOrder_) {
                auto band = std::find_if(bands_.begin(), bands_.end(), [&](const auto& members) {
                    return !members.empty() && members[0]->category == category;
                });
                if (band != bands_.end())
                    ordered.push_back(std::exchange(*band, {}));
            }
            for (auto& band : bands_)
                if (!band.empty())
                    ordered.push_back(std::move(band));
            bands_ = std::move(ordered);
        } else {
            std::stable_sort(bands_.begin(), bands_.end(), [this](const auto& left, const auto& right) {
                return displayName(left[0]->category)
                           .compare(displayName(right[0]->category), Qt::CaseInsensitive)
                       < 0;
            });
        }
    } else if (!icons_.empty()) {
        bands_.emplace_back();
        for (const Icon& icon : icons_)
            bands_[0].push_back(&icon);
        std::stable_sort(bands_[0].begin(), bands_[0].end(), byTitle);
    }

    // A long title widens the spacing of the whole grid, so that every column lines up.
    const QFontMetricsF metrics(labelFont(*this));
    Geometry geometry{.iconHeight = geometry_.iconHeight};
    int rows = 0;
    for (const auto& band : bands_) {
        double previousWidth = 0;
        for (std::size_t index = 0; index < band.size(); ++index) {
            const QSizeF title = metrics.size(0, localized(band[index]->title));
            geometry.iconHeight = std::max(geometry.iconHeight, title.height() + imageSize + 14);
            const double width = std::ceil(std::max(title.width(), imageSize));
            if (index % columns_ != 0)
                geometry.spacing = std::max(geometry.spacing, (previousWidth + width) / 2);
            else
                geometry.padding = std::max(geometry.padding, (title.width() - geometry.spacing) / 2 + 12);
            previousWidth = width;
        }
        rows += int((band.size() - 1) / columns_ + 1);
    }
    // Room between the labels of neighbours.
    geometry.spacing += 20;
    geometry.captionHeight = sortByCategory_ ? std::ceil(QFontMetricsF(captionFont(*this)).height()) : 0;
    geometry.size = QSize(int(std::ceil(columns_ * geometry.spacing + geometry.padding)),
                          int(std::ceil(rows * geometry.iconHeight + 11
                                        + (geometry.captionHeight + 6) * double(bands_.size()))));
    geometry_ = geometry;
}

std::vector<QStringList> QWPrefPaneIconView::bandTitles() const
{
    if (dataChanged_)
        rebuild();
    std::vector<QStringList> titles;
    for (const auto& band : bands_) {
        titles.emplace_back();
        for (const Icon* icon : band)
            titles.back() << icon->title;
    }
    return titles;
}

std::vector<QWPrefPaneIconView::Placed> QWPrefPaneIconView::placedIcons() const
{
    if (dataChanged_)
        rebuild();
    const QFontMetricsF metrics(labelFont(*this));
    const Geometry& g = geometry_;
    std::vector<Placed> placed;
    double top = 5;
    for (const auto& band : bands_) {
        for (std::size_t index = 0; index < band.size(); ++index) {
            const double x = (g.padding + g.spacing) / 2 + double(index % columns_) * g.spacing;
            const std::size_t row = index / columns_;
            const double y = top + double(row) * g.iconHeight;
            const QSizeF title = metrics.size(0, localized(band[index]->title));
            placed.push_back({band[index],
                              QRectF(x - imageSize / 2, y + g.captionHeight + 11, imageSize, imageSize),
                              QRectF(QPointF(x - title.width() / 2, y + g.captionHeight + 44), title)});
        }
        const std::size_t rows = (band.size() - 1) / columns_ + 1;
        top += double(rows) * g.iconHeight + 9 + g.captionHeight;
    }
    return placed;
}

std::optional<QString> QWPrefPaneIconView::identifierAt(QPoint point) const
{
    for (const Placed& icon : placedIcons())
        if (icon.image.contains(point) || icon.label.contains(point))
            return icon.icon->identifier;
    return std::nullopt;
}

QSize QWPrefPaneIconView::sizeHint() const
{
    if (dataChanged_)
        rebuild();
    return geometry_.size;
}

void QWPrefPaneIconView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const std::vector<Placed> placed = placedIcons();
    const QPalette& colors = palette();
    double top = 5;
    for (std::size_t band = 0; band < bands_.size(); ++band) {
        const std::size_t rows = (bands_[band].size() - 1) / columns_ + 1;
        const double height = double(rows) * geometry_.iconHeight + 9 + geometry_.captionHeight;
        if (band % 2 == 1)
            painter.fillRect(QRectF(0, top - 3, width(), height), colors.color(QPalette::AlternateBase));
        if (sortByCategory_) {
            if (band > 0) {
                painter.setPen(colors.color(QPalette::Mid));
                painter.drawLine(QPointF(0, top - 3), QPointF(width(), top - 3));
            }
            painter.setFont(captionFont(*this));
            painter.setPen(colors.color(QPalette::WindowText));
            painter.drawText(QPointF(12, top + painter.fontMetrics().ascent()),
                             localized(displayName(bands_[band][0]->category)));
        }
        top += height;
    }
    painter.setFont(labelFont(*this));
    for (const Placed& icon : placed) {
        const bool pressed = pressed_ == icon.icon->identifier;
        icon.icon->image.paint(&painter, icon.image.toRect(), Qt::AlignCenter,
                               pressed ? QIcon::Active : QIcon::Normal);
        if (pressed) {
            painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
            painter.fillRect(icon.image, QColor(0, 0, 0, 80));
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        painter.setPen(colors.color(QPalette::WindowText));
        painter.drawText(icon.label, Qt::AlignCenter, localized(icon.icon->title));
    }
}

void QWPrefPaneIconView::mousePressEvent(QMouseEvent* event)
{
    pressed_ = identifierAt(event->position().toPoint());
    update();
}

void QWPrefPaneIconView::mouseReleaseEvent(QMouseEvent* event)
{
    const auto released = identifierAt(event->position().toPoint());
    const auto pressed = std::exchange(pressed_, std::nullopt);
    update();
    if (released && released == pressed && choose_)
        choose_(*released);
}

void QWPrefPaneIconView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        dataChanged_ = true;
    QWidget::changeEvent(event);
}
