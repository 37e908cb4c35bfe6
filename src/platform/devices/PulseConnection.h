#pragma once

#include "platform/devices/DKHardware.h"
#include "platform/devices/PulseDevices.h"

#include <pulse/pulseaudio.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>

/// The program's one connection to the sound server, and the audio thread that serves it. It keeps a copy of
/// the list of devices, so that a look-up never waits for the server. Only this folder uses it.
class PulseConnection {
public:
    /// Keeps the audio thread out. Does nothing on that thread.
    class Lock {
    public:
        Lock();
        ~Lock();
        Q_DISABLE_COPY_MOVE(Lock)

    private:
        pa_threaded_mainloop* loop_;
    };

    /// Never destroyed, since a stream may end as late as the program does.
    static PulseConnection& shared();

    DKHardware& hardware() { return hardware_; }

    /// Only in the program's first moments does this wait, briefly, for the server's first answer.
    std::vector<DKDevice> devices();

    /// Applies a change to our copy of a device, and to the server if the edit returns a request.
    void change(unsigned deviceID, const std::function<pa_operation*(DKDevice&, pa_context*)>& edit);

    /// Null while there is no server. Needs the `Lock`.
    pa_context* context() const;

private:
    PulseConnection();

    void connect();
    void stateChanged();
    void survey();
    template <typename Info>
    void record(const Info& info, const QString& defaultUID);
    void finishSurvey();
    void publish(std::vector<DKDevice> devices);
    void store(std::vector<DKDevice> devices);

    DKHardware hardware_;
    pa_threaded_mainloop* loop_;
    pa_context* context_ = nullptr;

    /// One reading of all devices, which takes the server several answers.
    struct Survey {
        QString defaultOutput;
        QString defaultInput;
        std::vector<DKDevice> devices;
        /// The server has changed since it began.
        bool outdated = false;
        /// We have changed a device since it began, and it would undo that.
        bool overtaken = false;
    };
    std::optional<Survey> survey_;
    std::map<std::pair<DKDirection, std::uint32_t>, unsigned> idsByServerIndex_;
    unsigned lastID_ = 0;
    std::vector<DKDevice> announced_;

    // Written under both the `Lock` and this mutex, so either suffices for reading.
    std::mutex mutex_;
    std::vector<DKDevice> devices_;
    bool answered_ = false;
    std::condition_variable firstAnswer_;
    const std::chrono::steady_clock::time_point patienceEnd_;
};

/// For a request whose outcome nobody waits for.
inline void forget(pa_operation* operation)
{
    if (operation)
        pa_operation_unref(operation);
}
