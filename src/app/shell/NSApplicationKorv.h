#pragma once

#include <QApplication>

/// The application object. No exception leaves an event, Escape ends the editing of a track's name, and
/// a dialog that appears behind the person's back asks for attention.
class NSApplicationKorv final : public QApplication {
    Q_OBJECT

public:
    NSApplicationKorv(int& argc, char** argv);

    /// Makes the window's entry in the task bar stand out until it is activated.
    void requestUserAttention(QWidget* window);

signals:
    /// The desktop wants the program to end.
    void quitRequested();

private:
    bool notify(QObject* receiver, QEvent* event) override;
    bool event(QEvent* event) override;
};

/// Tells the person of an exception that nobody was prepared for, once the present event is over.
void reportException(std::exception_ptr exception);
