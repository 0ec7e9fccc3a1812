// GstPeer: one peer connection of the engine to one member, and one connection of the engine to
// the channel with its members and peers.
#pragma once

#include "calls/gst/GstPipeline.h"

#include <gst/app/gstappsink.h>

#include <QByteArray>
#include <QHash>
#include <QSize>
#include <atomic>
#include <map>
#include <memory>

#include "calls/gst/GstCapture.h"
#include "calls/gst/GstMediaEngine.h"

// Either sends this connection's tracks to the member or receives its tracks.
struct GstMediaEngine::Peer {
    GstMediaEngine *engine = nullptr;
    quint64 serial = 0;
    Kind kind = Kind::main;
    quint64 uid = 0;
    bool sending = false;
    GstElement *pipeline = nullptr;
    GstElement *webrtc = nullptr;

    // Sending.
    GstElement *encoder = nullptr;
    GstElement *scale = nullptr;
    std::shared_ptr<GstTrack> video;
    std::shared_ptr<GstTrack> audio;
    bool offered = false;
    bool wantVideo = true;
    bool wantAudio = true;
    bool low = false;
    std::optional<bool> toldVideo;
    std::optional<bool> toldAudio;

    // Receiving.
    QByteArray speaker;
    std::atomic<RemoteStreamState> videoState {RemoteStreamState::stopped};
    std::atomic<RemoteStreamState> audioState {RemoteStreamState::stopped};
    QSize size;  // the video's streaming thread only

    // The pipeline's description: the peer connection and, when sending, the encoders.
    static QString description(bool sending, bool screen);
    // Sends only, with one codec per track.
    void preferSendOnly(const char *payloader, const char *caps);
    static void onIncomingPad(GstElement *webrtc, GstPad *pad, gpointer data);
    static GstFlowReturn onRemoteFrame(GstAppSink *sink, gpointer data);
};

struct GstMediaEngine::Connection {
    Kind kind = Kind::main;
    quint64 serial = 0;
    MediaEngineDelegate *delegate = nullptr;
    QString channel;
    QString account;
    QString token;
    bool publishMicrophone = false;
    bool publishCamera = false;
    bool publishScreen = false;
    bool subscribeAudio = true;
    bool subscribeVideo = true;
    JoinSuccess joinSuccess;
    MediaRelay *relay = nullptr;
    quint64 uid = 0;
    QHash<quint64, MediaRelay::Member> members;
    // What each member sends, as it last said.
    QHash<quint64, std::pair<bool, bool>> remoteMedia;
    std::map<quint64, std::unique_ptr<Peer>> senders;
    std::map<quint64, std::unique_ptr<Peer>> receivers;

    void apply(const ChannelMediaOptions &options)
    {
        if (options.publishMicrophoneTrack)
            publishMicrophone = *options.publishMicrophoneTrack;
        if (options.publishCameraTrack)
            publishCamera = *options.publishCameraTrack;
        if (options.publishScreenTrack)
            publishScreen = *options.publishScreenTrack;
        if (options.autoSubscribeAudio)
            subscribeAudio = *options.autoSubscribeAudio;
        if (options.autoSubscribeVideo)
            subscribeVideo = *options.autoSubscribeVideo;
    }
    bool subscribes() const { return subscribeAudio || subscribeVideo; }
    Peer *peer(quint64 uid, bool sending) const
    {
        const auto &peers = sending ? senders : receivers;
        const auto found = peers.find(uid);
        return found == peers.end() ? nullptr : found->second.get();
    }
};
