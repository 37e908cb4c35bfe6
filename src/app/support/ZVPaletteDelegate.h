#pragma once

#include "framework/ui/Commands.h"

#include <QWidget>

/// The base of the floating palettes. One appears without taking the keyboard, passes the keys that it
/// has no use for to the front window, and comes back at the next start as it was left.
class ZVPaletteDelegate : public QWidget {
public:
    /// `name` is the subclass's own; the frame and, with "Visible" appended, the visibility are stored
    /// under it. The title is a key of the string table.
    ZVPaletteDelegate(QString name, const QString& title);

    /// What the palette's menu item does, and how that item looks.
    void togglePalette();
    CommandState validateToggle() const { return CommandState().checkedIf(isVisible()); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    QString visibleKey() const { return name_ + "Visible"; }
    QString frameKey() const { return name_ + "Frame"; }
    void followSetting();

    QString name_;
};
