// GstSignalling: the messages between the two ends of each peer connection, through the media
// relay. Each message names the leg of its author: "send" from the sending end (offer, its
// candidates, what it sends) and "receive" from the receiving end (answer, its candidates, what
// it wants).
#include "calls/gst/GstPeer.h"

#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>

#include <QJsonObject>

namespace {

// Names the peer by serial rather than by pointer: the callback may come after the peer is
// destroyed, and peerBySerial() then finds nothing.
struct PromiseTag {
    GstMediaEngine *engine;
    quint64 serial;
};

// The offer or answer a peer connection made, handed to the engine's thread to be set and sent.
void onDescription(GstPromise *promise, gpointer data)
{
    // The promise is ours to release once it has an outcome, a reply or not.
    const std::unique_ptr<GstPromise, decltype(&gst_promise_unref)> owned(promise, &gst_promise_unref);
    const auto *tag = static_cast<const PromiseTag *>(data);
    // An expired or interrupted promise ends here, and nothing is set or sent for that peer.
    if (gst_promise_wait(promise) != GST_PROMISE_RESULT_REPLIED)
        return;
    const GstStructure *reply = gst_promise_get_reply(promise);
    GstWebRTCSessionDescription *description = nullptr;
    // One callback serves both create-offer and create-answer, so the reply is searched for either
    // field and the description's own type later tells which it was.
    for (const char *field : {"offer", "answer"}) {
        if (reply && gst_structure_has_field(reply, field))
            gst_structure_get(reply, field, GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &description, nullptr);
    }
    if (!description)
        return;
    gchar *text = gst_sdp_message_as_text(description->sdp);
    // Only text crosses to the engine's thread. The description is freed here, and
    // setLocalDescription() parses the text again.
    const QString sdp = QString::fromUtf8(text);
    g_free(text);
    const bool offer = description->type == GST_WEBRTC_SDP_TYPE_OFFER;
    gst_webrtc_session_description_free(description);
    // Both values are copied out of the tag, because the tag is deleted with the promise, which
    // can happen before the posted call runs.
    GstMediaEngine *engine = tag->engine;
    const quint64 serial = tag->serial;
    engine->post([engine, serial, sdp, offer] { engine->setLocalDescription(serial, sdp, offer); });
}

GstPromise *describe(GstMediaEngine *engine, quint64 serial)
{
    // The promise owns the tag through the deleter, so the tag is also freed when no description
    // comes. The reference returned here is the one onDescription() releases.
    return gst_promise_new_with_change_func(&onDescription, new PromiseTag {engine, serial},
                                            [](gpointer data) { delete static_cast<PromiseTag *>(data); });
}

// Sets the peer connection's remote description; false when the text is no SDP.
bool setRemoteDescription(GstElement *webrtc, GstWebRTCSDPType type, const QString &text)
{
    GstSDPMessage *sdp = nullptr;
    if (gst_sdp_message_new_from_text(text.toUtf8().constData(), &sdp) != GST_SDP_OK)
        return false;
    // The description takes over the parsed message, so freeing the description below frees both.
    GstWebRTCSessionDescription *description = gst_webrtc_session_description_new(type, sdp);
    // No promise is passed, so the outcome of setting the description isn't reported; true from
    // this function says only that the text was parsed.
    g_signal_emit_by_name(webrtc, "set-remote-description", description, nullptr);
    gst_webrtc_session_description_free(description);
    return true;
}

QString leg(bool sending)
{
    return sending ? QStringLiteral("send") : QStringLiteral("receive");
}

} // namespace

void GstMediaEngine::onSignal(Connection *connection, quint64 from, const QJsonObject &message)
{
    // Drops messages from a uid that isn't a member of this connection, before any branch can make
    // a peer or record state for it.
    if (!connection->members.contains(from))
        return;
    const QString type = message.value(QLatin1StringView("type")).toString();
    const bool fromSender = message.value(QLatin1StringView("leg")).toString() == QLatin1StringView("send");
    if (type == QLatin1StringView("offer")) {
        onOffer(connection, from, message.value(QLatin1StringView("sdp")).toString());
    } else if (type == QLatin1StringView("answer")) {
        // Only a sending end makes offers, so an answer belongs to the sending peer here, whatever
        // leg it names.
        if (Peer *peer = connection->peer(from, true))
            setRemoteDescription(peer->webrtc, GST_WEBRTC_SDP_TYPE_ANSWER,
                                 message.value(QLatin1StringView("sdp")).toString());
    } else if (type == QLatin1StringView("candidate")) {
        // The leg names the author's end, so the peer here is the opposite one: a candidate marked
        // "send" goes to the receiving peer, one marked "receive" to the sending peer.
        Peer *peer = connection->peer(from, !fromSender);
        const QString candidate = message.value(QLatin1StringView("candidate")).toString();
        // A missing or non-numeric line becomes -1 and fails the check below, while 0 stays valid
        // as the first media line.
        const int line = message.value(QLatin1StringView("mline")).toInt(-1);
        if (peer && !candidate.isEmpty() && line >= 0)
            g_signal_emit_by_name(peer->webrtc, "add-ice-candidate", guint(line), candidate.toUtf8().constData());
    } else if (type == QLatin1StringView("media")) {
        const bool video = message.value(QLatin1StringView("video")).toBool();
        const bool audio = message.value(QLatin1StringView("audio")).toBool();
        // Recorded even when no receiving peer exists yet, since this message can come before the
        // offer; onOffer() then applies the stored pair.
        connection->remoteMedia.insert(from, {video, audio});
        if (connection->peer(from, false))
            remoteMediaChanged(connection, from, video, audio);
    } else if (type == QLatin1StringView("want")) {
        onWant(connection, from, message);
    }
}

// A member's offer starts a fresh receiving peer connection, which answers.
void GstMediaEngine::onOffer(Connection *connection, quint64 from, const QString &sdp)
{
    if (!connection->subscribes())
        return;
    // The old receiver is destroyed and its entry erased before makePeer() runs, so a repeated
    // offer replaces the connection instead of leaving two for one member.
    if (auto found = connection->receivers.find(from); found != connection->receivers.end()) {
        destroyPeer(std::move(found->second));
        connection->receivers.erase(found);
    }
    Peer *peer = makePeer(connection, from, false);
    if (!peer || !setRemoteDescription(peer->webrtc, GST_WEBRTC_SDP_TYPE_OFFER, sdp))
        return;
    // An answer is built from the remote description, so that must be set first. The result comes
    // back through onDescription() and setLocalDescription(), which sends it.
    g_signal_emit_by_name(peer->webrtc, "create-answer", nullptr, describe(this, peer->serial));
    // Comes after makePeer() because sendWants() sends nothing to a uid without a receiver. The
    // member learns the wishes afresh with each new connection.
    sendWants(connection, from);
    // Replays what the member last said it sends, as the new peer knows nothing of media messages
    // that came before it.
    if (const auto media = connection->remoteMedia.constFind(from); media != connection->remoteMedia.cend())
        remoteMediaChanged(connection, from, media->first, media->second);
}

void GstMediaEngine::onWant(Connection *connection, quint64 from, const QJsonObject &message)
{
    Peer *peer = connection->peer(from, true);
    if (!peer)
        return;
    // Missing fields mean video and audio are wanted and the low stream isn't, so a message with
    // only "video": false still leaves audio wanted.
    peer->wantVideo = message.value(QLatin1StringView("video")).toBool(true);
    peer->wantAudio = message.value(QLatin1StringView("audio")).toBool(true);
    peer->low = message.value(QLatin1StringView("low")).toBool(false);
    applyStream(peer);
    refresh();
}

void GstMediaEngine::remoteMediaChanged(Connection *connection, quint64 uid, bool video, bool audio)
{
    Peer *peer = connection->peer(uid, false);
    if (!peer || !connection->delegate)
        return;
    // Stopped when the member stops sending; starting until its first frame is decoded.
    const auto state = [](bool on) { return on ? RemoteStreamState::starting : RemoteStreamState::stopped; };
    const auto reason = [](bool on) { return on ? RemoteStreamReason::remoteUnmuted : RemoteStreamReason::remoteMuted; };
    // Compares on or off, not the exact state: a repeated "on" while the stream is still starting
    // gives true != true, so it is neither reported again nor put back to starting.
    if (video != (peer->videoState != RemoteStreamState::stopped)) {
        peer->videoState = state(video);
        connection->delegate->remoteVideoStateChanged(uid, state(video), reason(video));
    }
    if (audio != (peer->audioState != RemoteStreamState::stopped)) {
        peer->audioState = state(audio);
        connection->delegate->remoteAudioStateChanged(uid, state(audio), reason(audio));
    }
}

void GstMediaEngine::createOffer(quint64 serial)
{
    Peer *peer = peerBySerial(serial);
    // While offered is set, further calls do nothing, so repeated requests can't start a second
    // offer on the same peer. Receiving peers answer and make no offers.
    if (!peer || !peer->sending || peer->offered)
        return;
    peer->offered = true;
    g_signal_emit_by_name(peer->webrtc, "create-offer", nullptr, describe(this, serial));
}

void GstMediaEngine::setLocalDescription(quint64 serial, const QString &sdp, bool offer)
{
    // Looked up again because this runs later than the promise's callback, and the peer may have
    // been replaced or destroyed in between.
    Peer *peer = peerBySerial(serial);
    if (!peer)
        return;
    GstSDPMessage *message = nullptr;
    if (gst_sdp_message_new_from_text(sdp.toUtf8().constData(), &message) != GST_SDP_OK)
        return;
    GstWebRTCSessionDescription *local =
        gst_webrtc_session_description_new(offer ? GST_WEBRTC_SDP_TYPE_OFFER : GST_WEBRTC_SDP_TYPE_ANSWER, message);
    // webrtcbin starts gathering candidates once the local description is set; they reach the
    // other end one by one through onLocalCandidate().
    g_signal_emit_by_name(peer->webrtc, "set-local-description", local, nullptr);
    gst_webrtc_session_description_free(local);
    // The text sent is the same one just set locally, so both ends work from one description.
    if (Connection *connection = connectionOf(peer->kind))
        connection->relay->send(peer->uid,
                                {{QStringLiteral("type"), offer ? QStringLiteral("offer") : QStringLiteral("answer")},
                                 {QStringLiteral("leg"), leg(peer->sending)},
                                 {QStringLiteral("sdp"), sdp}});
}

void GstMediaEngine::onLocalCandidate(quint64 serial, int line, const QString &candidate)
{
    Peer *peer = peerBySerial(serial);
    Connection *connection = peer ? connectionOf(peer->kind) : nullptr;
    if (!connection)
        return;
    Q_EMIT localCandidate(candidate);
    // The leg is that of this end, and onSignal() at the other end turns it round to find its
    // peer. The line index tells which media section the candidate is for.
    connection->relay->send(peer->uid, {{QStringLiteral("type"), QStringLiteral("candidate")},
                                        {QStringLiteral("leg"), leg(peer->sending)},
                                        {QStringLiteral("mline"), line},
                                        {QStringLiteral("candidate"), candidate}});
}

void GstMediaEngine::sendWants(Connection *connection, quint64 uid)
{
    if (!connection->receivers.count(uid))
        return;
    // A stream is wanted when the connection subscribes to its kind and this uid isn't muted: with
    // subscribeVideo true and the uid in m_mutedVideo, "video" goes out as false while "audio" is
    // decided on its own.
    connection->relay->send(uid, {{QStringLiteral("type"), QStringLiteral("want")},
                                  {QStringLiteral("leg"), QStringLiteral("receive")},
                                  {QStringLiteral("video"), connection->subscribeVideo && !m_mutedVideo.contains(uid)},
                                  {QStringLiteral("audio"), connection->subscribeAudio && !m_mutedAudio.contains(uid)},
                                  {QStringLiteral("low"), m_lowStreams.contains(uid)}});
}

// Tells the member what the sender now sends, when that changed.
void GstMediaEngine::sendMedia(Connection *connection, quint64 uid, Peer *peer, bool video, bool audio)
{
    // toldVideo and toldAudio hold what was last sent to this member. A change in either sends
    // both, as the receiving end stores them as a pair.
    if (peer->toldVideo == video && peer->toldAudio == audio)
        return;
    peer->toldVideo = video;
    peer->toldAudio = audio;
    connection->relay->send(uid, {{QStringLiteral("type"), QStringLiteral("media")},
                                  {QStringLiteral("leg"), QStringLiteral("send")},
                                  {QStringLiteral("video"), video},
                                  {QStringLiteral("audio"), audio}});
}
