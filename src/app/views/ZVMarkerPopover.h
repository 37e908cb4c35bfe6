#pragma once

#include "framework/core/ZVMarker.h"

#include <QFrame>

#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;

/// The pop-up editor of one marker at its flag: name, location and colour, with OK, Delete, and the
/// markers before and after. Main thread; it deletes itself once it has closed.
class ZVMarkerPopover final : public QFrame {
    Q_OBJECT

public:
    enum Command { Cancel = 0, Confirm = 1, Delete = 2, Previous = 3, Next = 4, Closed = -1 };
    /// Called with the marker as shown, as edited, and what the person chose; `Closed` always comes last.
    using Action = std::function<void(const ZVMarker& shown, const ZVMarker& edited, Command command)>;

    ZVMarkerPopover(const ZVMarker& marker, Action action, QWidget* parent);

    void setAction(Action action) { action_ = std::move(action); }
    void setMarker(const ZVMarker& marker);
    /// Whether there are markers to step to before and after the one shown; none at first.
    void setNeighbours(bool before, bool after);
    const ZVMarker& marker() const { return original_; }
    /// Below the flag's rectangle, in global coordinates.
    void showAt(const QRect& flag);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void finish(Command command);
    ZVMarker edited() const;

    ZVMarker original_;
    Action action_;
    Command command_ = Confirm;
    bool finished_ = false;
    QLineEdit* nameField_;
    QLineEdit* locationField_;
    QComboBox* colorField_;
    QPushButton* previous_;
    QPushButton* next_;
};
