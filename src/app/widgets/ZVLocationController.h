#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

class QComboBox;
class QWidget;

/// Lets a pop-up button choose a folder: perhaps the original location, the person's usual folders,
/// up to five favourites that were chosen lately, any other folder, and a command to forget the
/// favourites. Main thread.
class ZVLocationController final : public QObject {
    Q_OBJECT

public:
    /// Builds the button's items. Panels are shown over `window`.
    ZVLocationController(QComboBox* button, QWidget* window);

    /// An item for the original location first, "Original Location".
    void setHasOriginal(bool hasOriginal);

    /// Absolute; empty for the original location.
    QString location() const { return location_; }
    /// A path that is not a folder stands for the original location. A folder that is neither usual nor
    /// a favourite becomes a favourite.
    void setLocation(const QString& path);

    /// Music, Desktop and Documents where they exist, then the home folder.
    static QStringList standardLocations();
    /// The favourites, the oldest first.
    static QStringList favourites();

signals:
    /// After every `setLocation`, whether or not the person chose it.
    void locationChanged();

private:
    enum class Kind { Original, Folder, Other, Clear };

    void updateMenu();
    void updateSelection();
    bool selectPath(const QString& path);
    void choose(int index);
    void chooseOther();
    void clearMenu();
    void addItem(const QString& title, Kind kind, const QString& path = {});

    QPointer<QComboBox> button_;
    QPointer<QWidget> window_;
    bool hasOriginal_ = false;
    QString originalString_;
    QString location_;
};

/// Notes a favourite folder: at the end, once, and with the oldest dropped beyond five.
void addFavourite(const QString& path);
