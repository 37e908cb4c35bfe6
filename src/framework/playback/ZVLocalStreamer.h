#pragma once

#include "framework/playback/ZVStreamer.h"

#include <QObject>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

/// Announces every change of the registry of local streamers and of a registered streamer's name.
class ZVLocalStreamerRegistry : public QObject {
    Q_OBJECT

signals:
    void changeList();
};

/// The playback of one document, for whoever records it. The document's player pushes what it plays;
/// while nothing plays and someone listens, silence is pushed at the playback rate, so that listeners'
/// clocks keep running. The streamers of documents that hold sound stand in a registry, which the input
/// lists show. Registry and names: main thread.
class ZVLocalStreamer final : public ZVStreamer, public std::enable_shared_from_this<ZVLocalStreamer> {
public:
    /// Frames in each push of silence.
    static constexpr Frame silentFrames = 1024;

    using Registry = ZVLocalStreamerRegistry;
    static Registry& registry();

    /// `identifier` names the streamer for as long as it lives; `name` is what a person sees.
    static std::shared_ptr<ZVLocalStreamer> streamerWithName(const QString& name, const QString& identifier);
    ZVLocalStreamer(QString name, QString identifier);
    ~ZVLocalStreamer() override;

    /// The registered streamers, in the order they are listed: by name, then identifier.
    static std::vector<std::shared_ptr<ZVLocalStreamer>> allStreamers();
    /// The registered streamer with that identifier, if any.
    static std::shared_ptr<ZVLocalStreamer> streamerForIdentifier(const QString& identifier);
    void registerStreamer();
    void unregisterStreamer();
    bool isRegistered() const;

    const QString& name() const { return name_; }
    const QString& identifier() const { return identifier_; }
    void setName(const QString& name);

    void addDelegate(Delegate& delegate) override;
    void removeDelegate(Delegate& delegate) override;
    void startPushing() override;
    void stopPushing() override;

    /// Whether silence is being pushed now.
    bool isFaking() const { return fakePusher_.joinable(); }

private:
    void updateFakePusher();
    void fakePusher(const std::stop_token& stop);

    QString name_;
    const QString identifier_;
    bool pushing_ = false;
    // Held by the pusher of silence while it pushes, so that the delegates do not change under it.
    std::mutex pushLock_;
    std::mutex stateLock_;
    std::jthread fakePusher_;
};
