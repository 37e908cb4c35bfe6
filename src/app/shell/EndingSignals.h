#pragma once

#include <QObject>

class QSocketNotifier;

/// Turns the signals that ask the program to end (SIGTERM, SIGINT and SIGHUP) into a Qt signal on the main
/// thread. The handler itself only writes the signal's number into a pipe, which the event loop watches.
/// One at a time, made on the main thread; destroying it gives the signals back their usual effect.
class EndingSignals final : public QObject {
    Q_OBJECT

public:
    explicit EndingSignals(QObject* parent = nullptr);
    ~EndingSignals() override;

signals:
    /// The number of the signal that came.
    void received(int number);

private:
    void readPipe();

    int pipe_[2] = {-1, -1};
    QSocketNotifier* notifier_ = nullptr;
};
