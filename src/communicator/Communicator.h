#pragma once

#include <pulse/pulseaudio.h>

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

/// The per-user service behind the virtual device. It listens on a Unix socket that only its own user may
/// use, loads the virtual output (a null sink) and a capture sink for the editor that asks, moves the default
/// output onto the virtual one when told, and copies the streams of one chosen application into the capture
/// sink, taken from the monitors of those streams, so ahead of any sink's volume. When the connection that
/// started the device closes, for whatever reason, it puts the old default output back and unloads both.
///
/// Everything runs on one libpulse main loop; the messages are JSON objects, one a line.
class Communicator {
public:
    /// Takes over a listening socket.
    Communicator(pa_mainloop* loop, int listener);
    ~Communicator();
    Communicator(const Communicator&) = delete;
    Communicator& operator=(const Communicator&) = delete;

    /// Puts the user's sound back as it was, and ends the loop once the server has done it.
    void shutDown();

    static constexpr auto version = "1.2";
    static constexpr auto virtualSinkName = "KorvaneVD_UID";
    static constexpr auto captureSinkName = "KorvaneVD_Capture";

private:
    struct Client;
    struct Capture;

    void accept();
    void readFrom(Client&);
    void handle(Client&, const QJsonObject& message);
    void send(Client&, const QJsonObject& message);
    void drop(int socket);

    /// Answers with the processes that play sound now, each once: process id, name and binary.
    void listApplications(Client&, int id);
    void connectServer();
    void serverStateChanged();
    void startDevice(Client&, int id);
    void finishStart();
    void setVirtualDefault(bool on);
    /// Where the virtual output is played on to from now on, and what comes back as the default.
    void setRealOutput(const QString& sink);
    void teardown();

    void surveyStreams();
    /// Looks at every stream as if it had just come.
    void listStreams();
    void streamFound(const pa_sink_input_info&);
    void streamGone(std::uint32_t index);
    /// A stream's monitor ended while the stream may live on, as when it moves to another sink: looks again.
    void streamLost(std::uint32_t index);
    bool wanted(const pa_sink_input_info&) const;
    /// Copies one stream's monitor into a sink, at full volume, without ever moving, holding that much ahead.
    std::unique_ptr<Capture> copyStream(std::uint32_t monitored, const char* sink, int bufferMilliseconds);

    pa_mainloop_api* api_;
    int listener_;
    pa_io_event* listening_ = nullptr;
    pa_context* context_ = nullptr;
    bool ready_ = false;

    std::map<int, std::unique_ptr<Client>> clients_;
    /// The connection that started the device, -1 while none has.
    int owner_ = -1;
    int ownerProcess_ = 0;
    /// Answer for the start, sent once both sinks are loaded.
    int startRequest_ = -1;
    /// A start asked for before the server answered: the connection and the request.
    std::pair<int, int> waitingStart_{-1, -1};

    std::uint32_t virtualModule_ = PA_INVALID_INDEX;
    std::uint32_t captureModule_ = PA_INVALID_INDEX;
    int modulesPending_ = 0;
    /// Counts the teardowns, so that a sink loaded for an editor that has gone is unloaded.
    int generation_ = 0;
    /// What the default output was before ours, or what the editor asked to restore.
    QString restoreDefault_;

    /// Whose streams are captured: a process group (-1 every process), a process with its descendants, and
    /// binaries by name.
    int group_ = 0;
    int process_ = 0;
    QStringList binaries_;
    bool choiceMade_ = false;

    std::map<std::uint32_t, std::unique_ptr<Capture>> captures_;
    /// While the virtual output is the default, each stream that plays on it is copied to the real output,
    /// taken ahead of the virtual output's volume, which the editor mirrors onto the real output instead.
    bool virtualDefault_ = false;
    std::uint32_t virtualSink_ = PA_INVALID_INDEX;
    std::map<std::uint32_t, std::unique_ptr<Capture>> playThroughs_;
    /// Monitors looked at again in a row after they ended, so that one that always fails is given up.
    std::map<std::uint32_t, int> retries_;
};

/// Where the service of the user listens: a socket in the runtime folder. Empty without one.
std::string communicatorSocketPath();
