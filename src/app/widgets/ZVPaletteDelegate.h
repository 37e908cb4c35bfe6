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
    /// Whether the palette of that name was open when the program last left it.
    static bool wasVisible(const QString& name);
    /// Kept in the settings, however it comes: the menu, the close box or a caller.
    void setVisible(bool visible) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    static QString visibleKeyFor(const QString& name) { return name + "Visible"; }
    QString visibleKey() const { return visibleKeyFor(name_); }
    QString frameKey() const { return name_ + "Frame"; }
    void followSetting();

    QString name_;
};
