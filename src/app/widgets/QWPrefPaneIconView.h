#pragma once

#include <QIcon>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

/// The "Show All" view of a pane window: each pane's icon and label in a grid, in one alphabetical band
/// or in a band per category with its caption. Clicking an icon chooses its pane. Main thread.
class QWPrefPaneIconView final : public QWidget {
public:
    struct Icon {
        QString identifier;
        QIcon image;
        QString title;
        QString category;
    };

    explicit QWPrefPaneIconView(int columns, QWidget* parent = nullptr);

    void addIcon(Icon icon);
    void setSortByCategory(bool sort);
    bool sortByCategory() const { return sortByCategory_; }
    /// Categories listed first, in this order; the rest follow by name.
    void setCategorySortOrder(QStringList order);
    /// For captions; the category itself without one.
    void setDisplayName(std::function<QString(const QString&)> displayName);
    void setOnChoose(std::function<void(const QString& identifier)> choose);

    /// The bands in their order, each a list of icon titles, for whoever checks the order.
    std::vector<QStringList> bandTitles() const;
    /// The icon whose image or label holds the point.
    std::optional<QString> identifierAt(QPoint point) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void changeEvent(QEvent*) override;

private:
    struct Geometry {
        double padding = 12;
        double spacing = 32;
        double iconHeight = 0;
        double captionHeight = 0;
        QSize size;
    };
    struct Placed {
        const Icon* icon;
        QRectF image;
        QRectF label;
    };

    void rebuild() const;
    QString displayName(const QString& category) const;
    std::vector<Placed> placedIcons() const;

    std::vector<Icon> icons_;
    int columns_;
    bool sortByCategory_ = false;
    QStringList categoryOrder_;
    std::function<QString(const QString&)> displayName_;
    std::function<void(const QString&)> choose_;
    std::optional<QString> pressed_;

    mutable bool dataChanged_ = true;
    mutable std::vector<std::vector<const Icon*>> bands_;
    mutable Geometry geometry_;
};
