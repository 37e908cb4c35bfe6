#pragma once

#include "app/widgets/ZVPaletteDelegate.h"
#include "framework/core/ZVMarker.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QTableWidget;
class QToolBar;
class ZVMarkerList;
class ZVSoundWindowController;

/// The sound window in front, which the palettes act on; none when no sound window is open.
ZVSoundWindowController* frontSoundWindow();

/// A floating palette that plays, stops and winds the sound in front, and shows where it plays; the
/// person chooses and orders the items of its bar.
class ZVNavigationPalette final : public ZVPaletteDelegate {
    Q_OBJECT

public:
    static ZVNavigationPalette& sharedInstance();
    /// Adds its item to the Tools menu.
    static void loadPlug();

private:
    ZVNavigationPalette();
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void follow();
    /// Lays the bar out again as the person has chosen it.
    void rebuild();
    void addCommand(const struct Command& command, const char* toolTip);

    QToolBar* bar_;
    /// Null while the bar does not show the position.
    QPointer<QLabel> position_;
    QTimer* poll_;
};

/// The "Markers" palette: a table of the markers of the document in front, whose names and locations can
/// be edited; selecting one shows it in its window.
class ZVMarkerPalette final : public ZVPaletteDelegate {
    Q_OBJECT

public:
    static ZVMarkerPalette& sharedInstance();
    static void loadPlug();

private:
    ZVMarkerPalette();
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    /// Follows the window in front and its markers.
    void follow();
    /// Keeps the markers that were selected, or selects those given.
    void reload(std::optional<Markers> select = std::nullopt);
    void countInFrontDocument() const;
    void edited(int row, int column);
    void addMarker();
    void removeMarkers();
    Markers selectedMarkers() const;
    /// Brings the selected markers into view.
    void showSelected();

    QTableWidget* table_;
    QPointer<ZVSoundWindowController> window_;
    QMetaObject::Connection changed_;
    /// Each document's own selection, for when it comes to the front again.
    QHash<const QObject*, Markers> chosenIn_;
    QTimer* poll_;
    bool reloading_ = false;
};
