#pragma once

#include <QWidget>

#include <memory>

class Unit;
class UnitView;

/// A plug-in's own window inside ours, as large as it asks to be. Main thread; the unit must outlive it.
class ZVAUOwnView final : public QWidget {
    Q_OBJECT

public:
    /// Null when the plug-in has no window of its own that can be embedded here.
    static ZVAUOwnView* create(Unit& unit, QWidget* parent = nullptr);
    ~ZVAUOwnView() override;

    /// The plug-in's window if it has one and the person has not asked for ours, else our generic view.
    static QWidget* viewFor(Unit& unit);

    static constexpr auto genericViewKey = "ZVGenericAUView";

signals:
    /// The plug-in asked for another size, which the view now has.
    void resized();

private:
    explicit ZVAUOwnView(QWidget* parent);
    void followSize();

    std::unique_ptr<UnitView> view_;
};
