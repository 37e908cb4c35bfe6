#pragma once

#include <QIcon>
#include <QPointer>
#include <QString>
#include <QWidget>

/// A pane of a window of panes, as the preferences and the recorder have. Its view is made the first
/// time it is shown, and then kept. Main thread.
class ZVBasicPrefsPanel {
public:
    virtual ~ZVBasicPrefsPanel();

    /// Names the pane in the settings; the toolbar lists panes by it, ignoring case.
    virtual QString identifier() const = 0;
    /// A key of the string table.
    virtual QString label() const = 0;
    virtual QString category() const { return "General"; }
    /// An icon of resources/icons.
    virtual QString iconName() const = 0;

    QIcon icon() const;
    QWidget* mainView();

    virtual void willSelect() {}
    virtual void didSelect() {}
    virtual void willUnselect() {}
    virtual void didUnselect() {}

protected:
    virtual QWidget* makeView() = 0;

private:
    QPointer<QWidget> view_;
};
