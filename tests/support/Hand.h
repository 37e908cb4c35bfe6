#pragma once

#include <QObject>
#include <QPoint>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>

/// The person's hand: each step is a gesture in the words of `xdotool`, begun when the one before
/// has been carried out and what it is to wait for holds. Events keep being served meanwhile, also in
/// the loops that a drag runs. For tests on a private desktop only.
class Hand final : public QObject {
public:
    using Condition = std::function<bool()>;

    Hand();
    ~Hand() override;

    Hand& then(
        const QStringList& gesture, Condition until = [] { return true; });

    bool isDone() const { return steps_.empty() && (!xdotool_ || xdotool_->state() == QProcess::NotRunning); }

private:
    void next();

    struct Step {
        QStringList gesture;
        Condition until;
    };
    std::deque<Step> steps_;
    Condition waitingFor_ = [] { return true; };
    QProcess* xdotool_ = nullptr;
    QTimer pacer_;
};

/// The gesture that moves the pointer there, in global coordinates.
QStringList pointerTo(const QPoint& place);
