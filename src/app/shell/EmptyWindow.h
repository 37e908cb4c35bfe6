#pragma once

#include "framework/ui/Commands.h"

#include <QMainWindow>

#include <vector>

class QPushButton;

/// The small window that carries the menu bar while no document is open.
class EmptyWindow final : public QMainWindow {
    Q_OBJECT

public:
    EmptyWindow();

signals:
    void closed();

private:
    void closeEvent(QCloseEvent*) override { emit closed(); }
    void showEvent(QShowEvent* event) override;

    std::vector<std::pair<QPushButton*, Command>> commandButtons_;
};
