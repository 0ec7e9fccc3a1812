// GstPeer: the pipelines of the peer connections, sending or receiving, and what their streaming
// threads report.
#include "calls/gst/GstPeer.h"

#include <gst/video/video.h>
#include <gst/webrtc/webrtc.h>
#include <nice/agent.h>

using namespace MediaPipeline;

namespace {

// No port mapping on the router (UPnP), and, when a setting names them, only these local
// addresses become candidates.
void limitIce(GstElement *webrtc, const QStringList &addresses)
{
    // g_object_get hands out a new reference for an object property, so both the ICE object and
    // the agent inside it are released again below.
    GObject *ice = nullptr;
    g_object_get(webrtc, "ice-agent", &ice, nullptr);
    if (!ice)
        return;
    NiceAgent *agent = nullptr;
    // Looked up first, because reading a property the object doesn't have would leave a GLib
    // warning in the log and no agent.
    if (hasProperty(ice, "agent"))
        g_object_get(ice, "agent", &agent, nullptr);
    if (agent) {
        g_object_set(agent, "upnp", FALSE, nullptr);
        // Adding an address switches libnice from finding the local interfaces itself to the added
        // ones. With an empty list the loop adds nothing and the agent keeps its own search. A
        // text that doesn't parse is logged and skipped, and the others still count.
        for (const QString &text : addresses) {
            NiceAddress address;
            nice_address_init(&address);
            if (nice_address_set_from_string(&address, text.toUtf8().constData()))
                nice_agent_add_local_address(agent, &address);
            else
                qCWarning(lcMedia) << "not an address:" << text;
        }
        g_object_unref(agent);
    } else if (!addresses.isEmpty()) {
        qCWarning(lcMedia) << "the ICE agent takes no local addresses";
    }
    g_object_unref(ice);
}

// webrtcbin raises this on a thread of its own, so the work is posted to the engine. The lambda
// carries the serial and not the peer pointer, because the peer may be destroyed before the posted
// call runs.
void onNegotiationNeeded(GstElement *, gpointer data)
{
    auto *peer = static_cast<GstMediaEngine::Peer *>(data);
    GstMediaEngine *engine = peer->engine;
    const quint64 serial = peer->serial;
    engine->post([engine, serial] { engine->createOffer(serial); });
}

// The receiving chain drops video until a key frame arrives, and the encoder may put up to 90
// frames between two of them, which is three seconds at 30 frames per second. Forcing one on
// connection spares the receiver that wait. The event goes upstream, so the encoder takes it from
// its source side.
void onSenderState(GstElement *webrtc, GParamSpec *, gpointer data)
{
    GstWebRTCPeerConnectionState state;
    g_object_get(webrtc, "connection-state", &state, nullptr);
    // A fresh key frame for the receiver, which missed the first ones.
    if (state == GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED)
        gst_element_send_event(static_cast<GstMediaEngine::Peer *>(data)->encoder,
                               gst_video_event_new_upstream_force_key_unit(GST_CLOCK_TIME_NONE, TRUE, 0));
}

// The candidate string belongs to the signal emission, so it is copied into a QString before the
// call is posted. The line is the index of the media section in the session description that the
// candidate belongs to.
void onIceCandidate(GstElement *, guint line, gchar *candidate, gpointer data)
{
    auto *peer = static_cast<GstMediaEngine::Peer *>(data);
    GstMediaEngine *engine = peer->engine;
    const quint64 serial = peer->serial;
    const QString text = QString::fromUtf8(candidate);
    engine->post([engine, serial, line, text] { engine->onLocalCandidate(serial, int(line), text); });
}

// What decodes a received track: video into frames for the views, audio into the speaker.
QString receiveChain(bool video, const QByteArray &speaker)
{
    // The queue is bounded by its count of buffers alone, since a zero lifts the byte and time
    // limits. The depayloader asks the sender for a key frame after a loss and holds frames back
    // until it comes. The appsink keeps one frame and drops the older one, so a slow reader sees
    // the newest picture. RGBx is the layout imageOf expects; the two must change together.
    if (video)
        return QStringLiteral("queue max-size-buffers=3 max-size-bytes=0 max-size-time=0 ! rtpvp8depay "
                              "request-keyframe=true wait-for-keyframe=true ! vp8dec threads=1 ! videoconvert ! "
                              "video/x-raw,format=RGBx ! appsink name=frames sync=false max-buffers=1 drop=true");
    // The identity element does nothing to the sound; its name gives onIncomingPad a place right
    // behind the decoder for its probe. The speaker text is itself a piece of pipeline description
    // and ends the chain.
    return QStringLiteral("queue ! rtpopusdepay ! opusdec plc=true ! identity name=decoded ! audioconvert ! "
                          "audioresample ! ")
        + QString::fromUtf8(speaker);
}

// The first decoded audio makes the member's audio "decoding".
GstPadProbeReturn onDecodedAudio(GstPad *, GstPadProbeInfo *, gpointer data)
{
    auto *peer = static_cast<GstMediaEngine::Peer *>(data);
    // The probe stays on the pad and runs for each decoded buffer. The exchange lets the first one
    // post the news, while later ones find the state already set and post nothing.
    if (peer->audioState.exchange(RemoteStreamState::decoding) != RemoteStreamState::decoding) {
        GstMediaEngine *engine = peer->engine;
        const quint64 serial = peer->serial;
        engine->post([engine, serial] { engine->remoteStateReached(serial, false); });
    }
    return GST_PAD_PROBE_OK;
}

} // namespace

// A receiving pipeline starts as a bare webrtcbin, and onIncomingPad adds a decoding branch when a
// track arrives. A sending one gets its encoder branches here, where linking to "webrtc." requests
// a sink pad and with it a transceiver. For a screen the video branch gets 2000000 bits per second
// and payload type 96, and there is no audio branch.
QString GstMediaEngine::Peer::description(bool sending, bool screen)
{
    QString description = QStringLiteral("webrtcbin name=webrtc bundle-policy=max-bundle latency=%1").arg(jitterLatency);
    if (!sending)
        return description;
    // A full queue throws away its oldest buffer. When the encoder falls behind, the picture skips
    // frames and neither delays the capture nor piles up latency beyond three buffers.
    const QString queue = QStringLiteral(" ! queue leaky=downstream max-size-buffers=3 max-size-bytes=0 max-size-time=0");
    const QString appsrc = QStringLiteral(" appsrc is-live=true format=time do-timestamp=true min-latency=0 name=");
    // The element names are looked up later by setUpSending and preferSendOnly, so renaming one
    // here breaks them. The "scale" filter starts out open to any raw video, and applyStream
    // narrows it for the low stream.
    description += appsrc + QStringLiteral("video") + queue
        + QStringLiteral(" ! videoconvert ! videoscale ! capsfilter name=scale caps=video/x-raw ! vp8enc name=encoder "
                         "deadline=1 cpu-used=16 end-usage=cbr target-bitrate=%1 keyframe-max-dist=90 lag-in-frames=0 "
                         "threads=1 error-resilient=partitions ! rtpvp8pay name=videopay pt=%2 mtu=1200 "
                         "picture-id-mode=15-bit ! webrtc.")
              .arg(screen ? screenBitrate : cameraBitrate)
              .arg(videoPayload);
    // At 32000 bits per second a 20 ms Opus frame comes to about 80 bytes, so each fits easily in
    // one packet.
    if (!screen)
        description += appsrc + QStringLiteral("audio") + queue
            + QStringLiteral(" ! audioconvert ! audioresample ! opusenc bitrate=32000 frame-size=20 ! "
                             "rtpopuspay name=audiopay pt=%1 ! webrtc.")
                  .arg(audioPayload);
    return description;
}

// The transceiver is reached through the webrtcbin pad that the payloader is linked to. This has
// to happen before the offer is made, since direction and codec preferences shape it; makePeer
// therefore does it before the pipeline plays. A missing payloader, such as the audio one of a
// screen share, is passed over.
void GstMediaEngine::Peer::preferSendOnly(const char *payloader, const char *caps)
{
    GstElement *pay = byName(pipeline, payloader);
    if (!pay)
        return;
    GstPad *src = gst_element_get_static_pad(pay, "src");
    GstPad *sink = gst_pad_get_peer(src);
    GstWebRTCRTPTransceiver *transceiver = nullptr;
    if (sink)
        g_object_get(sink, "transceiver", &transceiver, nullptr);
    if (transceiver) {
        // The property keeps its own reference to the caps, so the one made here is released right
        // after.
        GstCaps *preferences = gst_caps_from_string(caps);
        g_object_set(transceiver, "direction", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY, "codec-preferences",
                     preferences, nullptr);
        gst_caps_unref(preferences);
        gst_object_unref(transceiver);
    }
    if (sink)
        gst_object_unref(sink);
    gst_object_unref(src);
}

// Calls posted from streaming threads find their peer again here. Serials come from a counter, so
// a call meant for a destroyed peer gets null, even if a new peer to the same member has taken its
// place.
GstMediaEngine::Peer *GstMediaEngine::peerBySerial(quint64 serial) const
{
    for (Connection *connection : {m_main.get(), m_screen.get()}) {
        if (!connection)
            continue;
        for (const auto *peers : {&connection->senders, &connection->receivers}) {
            for (const auto &[uid, peer] : *peers) {
                if (peer && peer->serial == serial)
                    return peer.get();
            }
        }
    }
    return nullptr;
}

GstMediaEngine::Peer *GstMediaEngine::makePeer(Connection *connection, quint64 uid, bool sending)
{
    auto peer = std::make_unique<Peer>();
    peer->engine = this;
    peer->serial = m_nextSerial++;
    peer->kind = connection->kind;
    peer->uid = uid;
    peer->sending = sending;
    const bool screen = connection->kind == Kind::screen;
    peer->pipeline = parse(Peer::description(sending, screen));
    // Nothing is connected or stored yet at this point, so the unique_ptr can simply drop the
    // half-made peer.
    if (!peer->pipeline)
        return nullptr;
    peer->webrtc = byName(peer->pipeline, "webrtc");
    limitIce(peer->webrtc, m_iceAddresses);
    if (sending)
        setUpSending(peer.get(), screen);
    else
        setUpReceiving(peer.get());
    g_signal_connect(peer->webrtc, "on-ice-candidate", G_CALLBACK(&onIceCandidate), peer.get());

    watchBus(this, peer->pipeline, std::nullopt, peer->serial);
    // Moving the unique_ptr into the map doesn't move the Peer itself, so the address already
    // given to the signal handlers stays valid.
    Peer *raw = peer.get();
    (sending ? connection->senders : connection->receivers)[uid] = std::move(peer);
    if (sending)
        applyStream(raw);
    // Playing comes last because it starts the threads that call the handlers. Signals, bus watch,
    // tracks and stream settings must be in place by then, or early candidates and errors would be
    // lost.
    gst_element_set_state(raw->pipeline, GST_STATE_PLAYING);
    return raw;
}

void GstMediaEngine::setUpSending(Peer *peer, bool screen)
{
    peer->encoder = byName(peer->pipeline, "encoder");
    peer->scale = byName(peer->pipeline, "scale");
    // The payload numbers repeat videoPayload and audioPayload, which the payloaders get in
    // description(). They have to be changed in both places.
    peer->preferSendOnly("videopay", "application/x-rtp,media=video,encoding-name=VP8,payload=96,clock-rate=90000");
    peer->preferSendOnly("audiopay", "application/x-rtp,media=audio,encoding-name=OPUS,payload=97,clock-rate=48000,"
                                     "encoding-params=(string)2");
    peer->video = std::make_shared<GstTrack>();
    peer->video->appsrc = byName(peer->pipeline, "video");
    (screen ? m_screenCapture : m_cameraCapture)->add(peer->video);
    // A screen connection carries no sound, so its audio track stays null, and destroyPeer checks
    // for that.
    if (!screen) {
        peer->audio = std::make_shared<GstTrack>();
        peer->audio->appsrc = byName(peer->pipeline, "audio");
        m_microphoneCapture->add(peer->audio);
    }
    g_signal_connect(peer->webrtc, "on-negotiation-needed", G_CALLBACK(&onNegotiationNeeded), peer);
    g_signal_connect(peer->webrtc, "notify::connection-state", G_CALLBACK(&onSenderState), peer);
}

void GstMediaEngine::setUpReceiving(Peer *peer)
{
    {
        // The lock covers just the copy. onIncomingPad later reads the peer's own bytes on a
        // streaming thread and needs no lock.
        std::lock_guard lock(m_speakerMutex);
        peer->speaker = m_speakerSink.toUtf8();
    }
    g_signal_connect(peer->webrtc, "pad-added", G_CALLBACK(&Peer::onIncomingPad), peer);
}

void GstMediaEngine::Peer::onIncomingPad(GstElement *webrtc, GstPad *pad, gpointer data)
{
    // On a streaming thread of the receiving peer connection.
    auto *peer = static_cast<Peer *>(data);
    if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC)
        return;
    GstCaps *caps = gst_pad_get_current_caps(pad);
    // A pad that has just appeared may have no negotiated caps yet; the query then tells what it
    // can carry. Both calls return a reference, released once the media kind is known.
    if (!caps)
        caps = gst_pad_query_caps(pad, nullptr);
    const gchar *media = gst_structure_get_string(gst_caps_get_structure(caps, 0), "media");
    const bool video = g_strcmp0(media, "video") == 0;
    const bool audio = g_strcmp0(media, "audio") == 0;
    gst_caps_unref(caps);
    if (!video && !audio)
        return;
    GError *error = nullptr;
    // TRUE turns the unlinked input of the chain into a ghost pad of the bin, named "sink", which
    // is linked at the end.
    GstElement *bin =
        gst_parse_bin_from_description(receiveChain(video, peer->speaker).toUtf8().constData(), TRUE, &error);
    // The parser can report an error and still return a bin, so the bin is released here too.
    if (error) {
        qCWarning(lcMedia) << "receiving:" << error->message;
        g_error_free(error);
        if (bin)
            gst_object_unref(bin);
        return;
    }
    if (video) {
        // The callback and the probe are installed before the pad is linked, so that they see the
        // first frame or buffer.
        GstAppSinkCallbacks callbacks {};
        callbacks.new_sample = &Peer::onRemoteFrame;
        gst_app_sink_set_callbacks(GST_APP_SINK(byName(bin, "frames")), &callbacks, peer, nullptr);
    } else {
        GstPad *decoded = gst_element_get_static_pad(byName(bin, "decoded"), "src");
        gst_pad_add_probe(decoded, GST_PAD_PROBE_TYPE_BUFFER, &onDecodedAudio, peer, nullptr);
        gst_object_unref(decoded);
    }
    // The parent of webrtcbin is the peer's pipeline, which takes ownership of the bin. The
    // pipeline is already running while the new bin is stopped, so the bin is brought to the same
    // state before linking; otherwise the first packets would meet an inactive pad.
    gst_bin_add(GST_BIN(GST_ELEMENT_PARENT(webrtc)), bin);
    gst_element_sync_state_with_parent(bin);
    GstPad *sink = gst_element_get_static_pad(bin, "sink");
    gst_pad_link(pad, sink);
    gst_object_unref(sink);
}

GstFlowReturn GstMediaEngine::Peer::onRemoteFrame(GstAppSink *sink, gpointer data)
{
    auto *peer = static_cast<Peer *>(data);
    // Null means the sink is stopping or at the end of its stream, and the flushing result ends
    // the flow.
    GstSample *sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_FLUSHING;
    const QImage image = imageOf(sample);
    gst_sample_unref(sample);
    // A frame that can't be read is skipped and the stream goes on.
    if (image.isNull())
        return GST_FLOW_OK;
    GstMediaEngine *engine = peer->engine;
    // The pixels belong to the mapped sample, which the local image holds for the length of this
    // call.
    if (engine->frameTap().received)
        engine->frameTap().received(peer->uid, image.constBits(), image.width(), image.height(),
                                    int(image.bytesPerLine()));
    const quint64 serial = peer->serial;
    // The size is compared and stored on this thread alone, so it needs no lock; the engine's
    // thread gets a copy. The first frame differs from the empty initial size and is reported too.
    if (image.size() != peer->size) {
        peer->size = image.size();
        const QSize size = image.size();
        engine->post([engine, serial, size] { engine->remoteSizeChanged(serial, size); });
    }
    if (peer->videoState.exchange(RemoteStreamState::decoding) != RemoteStreamState::decoding)
        engine->post([engine, serial] { engine->remoteStateReached(serial, true); });
    engine->frameDecoded(peer->uid, VideoSourceType::camera, image);
    return GST_FLOW_OK;
}

// Runs as a posted call, so the peer, its connection or the delegate may be gone by now, and the
// news is then dropped.
void GstMediaEngine::remoteStateReached(quint64 serial, bool video)
{
    Peer *peer = peerBySerial(serial);
    Connection *connection = peer ? connectionOf(peer->kind) : nullptr;
    if (!connection || !connection->delegate)
        return;
    if (video)
        connection->delegate->remoteVideoStateChanged(peer->uid, RemoteStreamState::decoding,
                                                      RemoteStreamReason::internal);
    else
        connection->delegate->remoteAudioStateChanged(peer->uid, RemoteStreamState::decoding,
                                                      RemoteStreamReason::internal);
}

void GstMediaEngine::remoteSizeChanged(quint64 serial, QSize size)
{
    Peer *peer = peerBySerial(serial);
    Connection *connection = peer ? connectionOf(peer->kind) : nullptr;
    if (!connection || !connection->delegate)
        return;
    // Screen shares are told from cameras by the account's ending. An account "7-screen" reports a
    // screen size, and a member no longer in the table yields an empty account and counts as a
    // camera.
    const bool screen = connection->members.value(peer->uid).account.endsWith(QLatin1StringView("-screen"));
    connection->delegate->videoSizeChanged(screen ? VideoSourceType::screen : VideoSourceType::camera, peer->uid,
                                           size);
}

// The order matters. The captures let go of the tracks first, so they stop feeding the pipeline.
// Setting it to NULL then ends the streaming threads, whose callbacks use the raw peer pointer.
// After that the handlers and the bus watch go, then the pipeline with its elements, and the Peer
// itself is freed on return.
void GstMediaEngine::destroyPeer(std::unique_ptr<Peer> peer)
{
    if (!peer)
        return;
    if (peer->video) {
        (peer->kind == Kind::screen ? m_screenCapture : m_cameraCapture)->remove(peer->video);
        peer->video->open = false;
    }
    if (peer->audio)
        m_microphoneCapture->remove(peer->audio);
    gst_element_set_state(peer->pipeline, GST_STATE_NULL);
    // This finds the handlers by their data pointer, so it covers those connected to webrtcbin
    // with this peer as data. A handler on another object would need its own call.
    g_signal_handlers_disconnect_by_data(peer->webrtc, peer.get());
    unwatchBus(peer->pipeline);
    gst_object_unref(peer->pipeline);
}

// Receiving peers have no scale or encoder and return at once, and a screen share keeps its full
// stream. For a camera it can be called on a running pipeline, since both properties take effect
// there.
void GstMediaEngine::applyStream(Peer *peer)
{
    if (!peer->scale || !peer->encoder || peer->kind != Kind::main)
        return;
    const bool low = peer->low && m_dualStreamMode != DualStreamMode::disabled;
    // The ranges cap the size, and square pixels make the scaler keep the proportions, so a
    // 1280x720 picture leaves as 320x180. The bitrate drops along with it, from 1000000 to 150000.
    GstCaps *caps = gst_caps_from_string(low ? "video/x-raw,width=[16,320],height=[16,180],pixel-aspect-ratio=1/1"
                                             : "video/x-raw");
    g_object_set(peer->scale, "caps", caps, nullptr);
    gst_caps_unref(caps);
    g_object_set(peer->encoder, "target-bitrate", low ? lowBitrate : cameraBitrate, nullptr);
}
