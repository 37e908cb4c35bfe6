#pragma once

#include <QPointer>
#include <QWidget>

#include <map>

/// Holds one unit's view and takes its size: the size of a view that has one (more than 10 points wide)
/// and follows it when it changes, or at least 300 by 200 points for a view that sizes itself later,
/// which then fills it. Main thread.
class ZVAUContainerController final : public QWidget {
    Q_OBJECT

public:
    explicit ZVAUContainerController(QWidget* parent = nullptr);

    /// Takes the view, which may be null.
    void doLoad(QWidget* view);
    bool resizes() const { return resize_; }
    QWidget* auView() const { return auView_; }

signals:
    /// The container took a new size from its view.
    void resized();

private:
    bool eventFilter(QObject* watched, QEvent* event) override;

    QPointer<QWidget> auView_;
    bool resize_ = false;
};

/// The views of all units of the rack in one area, of which one at a time is shown. Main thread.
class ZVAUListViewController final : public QWidget {
    Q_OBJECT

public:
    explicit ZVAUListViewController(QWidget* parent = nullptr);

    /// Adds the unit's view, hidden, under a name; one of the same name goes.
    void addController(QWidget* view, const QString& name);
    /// Shows that item and hides the one shown so far.
    void selectItem(const QString& name);
    /// Nothing for an unknown name.
    void removeItem(const QString& name);

    /// Empty when none is shown.
    const QString& currentSelection() const { return current_; }
    ZVAUContainerController* container(const QString& name) const;
    std::size_t count() const { return effects_.size(); }

private:
    std::map<QString, ZVAUContainerController*> effects_;
    QString current_;
};
