#pragma once

#include <QObject>

class QKeyEvent;
class QMenu;

/// While it lives, typing the beginning of a title in any open menu moves to that item.
class MenuTypeAhead final : public QObject {
public:
    MenuTypeAhead();

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool type(QMenu& menu, const QKeyEvent& key);

    QString typed_;
    quint64 lastKeyMilliseconds_ = 0;
};
