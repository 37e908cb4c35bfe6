#pragma once

#include <QMainWindow>

/// The small window that carries the menu bar while no document is open.
class EmptyWindow final : public QMainWindow {
    Q_OBJECT

public:
    EmptyWindow();

signals:
    void closed();

private:
    void closeEvent(QCloseEvent*) override { emit closed(); }
};
