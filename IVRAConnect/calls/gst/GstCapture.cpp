/*
 * Runs one local source as a GStreamer pipeline and hands its raw buffers to the senders' tracks.
 * start splits the source with a tee: one branch ends in the appsink "out", the other, for video,
 * passes a valve to the appsink "view". onSample and onPreview then run on streaming threads, the
 * first pushing a retimed copy into the open tracks, the second passing an image to the engine.
 * The mutex guards the track list between onSample and add and remove. stop ends the pipeline but
 * keeps the tracks, so a later start feeds the same senders.
 */
#include "calls/gst/GstCapture.h"

#include <gst/app/gstappsrc.h>
#include <gst/video/video.h>

using namespace MediaPipeline;

bool GstMediaEngine::Capture::start(const QString &source)
{
    stop();
    // The leaky queue drops its oldest buffer when two are waiting, so a slow sender side loses
    // frames instead of holding up the source.
    QString description = source
        + QStringLiteral(" ! tee name=t t. ! queue leaky=downstream max-size-buffers=2 max-size-bytes=0 "
                         "max-size-time=0 ! appsink name=out sync=false max-buffers=2 drop=true");
    // The valve begins closed yet passes sticky events such as the caps. With async=false the sink
    // does not wait for a first buffer, which the closed valve would withhold, so the pipeline can
    // still reach PLAYING.
    if (video)
        description += QStringLiteral(
            " t. ! queue leaky=downstream max-size-buffers=1 max-size-bytes=0 max-size-time=0 ! valve name=preview "
            "drop=true drop-mode=forward-sticky-events ! videoconvert ! video/x-raw,format=RGBx ! appsink name=view "
            "sync=false async=false max-buffers=1 drop=true");
    pipeline = parse(description);
    if (!pipeline)
        return false;
    GstAppSinkCallbacks callbacks {};
    callbacks.new_sample = &Capture::onSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(byName(pipeline, "out")), &callbacks, this, nullptr);
    if (video) {
        previewValve = byName(pipeline, "preview");
        GstAppSinkCallbacks view {};
        view.new_sample = &Capture::onPreview;
        gst_app_sink_set_callbacks(GST_APP_SINK(byName(pipeline, "view")), &view, this, nullptr);
    }
    watchBus(engine, pipeline, video, 0);
    // This catches a failure known at once; one that comes later, while the source runs, arrives
    // through the bus watch.
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        stop();
        return false;
    }
    return true;
}

void GstMediaEngine::Capture::stop()
{
    if (!pipeline)
        return;
    // Going to NULL waits for the streaming threads, so no callback uses this object afterwards.
    // For the same reason stop must not be called on a streaming thread or with the mutex held.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    unwatchBus(pipeline);
    gst_object_unref(pipeline);
    pipeline = nullptr;
    previewValve = nullptr;
}

void GstMediaEngine::Capture::setPreview(bool on)
{
    if (previewValve)
        g_object_set(previewValve, "drop", gboolean(!on), nullptr);
}

void GstMediaEngine::Capture::add(const std::shared_ptr<GstTrack> &track)
{
    std::lock_guard lock(mutex);
    tracks.push_back(track);
}

void GstMediaEngine::Capture::remove(const std::shared_ptr<GstTrack> &track)
{
    std::lock_guard lock(mutex);
    // onSample holds the same mutex while it pushes, so once this returns it no longer pushes into
    // the track.
    std::erase(tracks, track);
}

GstBuffer *GstMediaEngine::Capture::bufferToSend(GstSample *sample)
{
    const FrameTap &tap = engine->frameTap();
    GstVideoInfo info;
    // Without a tap a shallow copy is enough: the timestamps are cleared on the copy while the
    // frame's memory stays shared.
    if (!video || !tap.sent || !gst_video_info_from_caps(&info, gst_sample_get_caps(sample)))
        return gst_buffer_copy(gst_sample_get_buffer(sample));
    // The tap may mark the frame: a copy of its own.
    GstBuffer *buffer = gst_buffer_copy_deep(gst_sample_get_buffer(sample));
    GstMapInfo map;
    if (gst_buffer_map(buffer, &map, GST_MAP_WRITE)) {
        tap.sent(map.data, GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info),
                 GST_VIDEO_INFO_PLANE_STRIDE(&info, 0));
        gst_buffer_unmap(buffer, &map);
    }
    return buffer;
}

GstFlowReturn GstMediaEngine::Capture::onSample(GstAppSink *sink, gpointer data)
{
    auto *capture = static_cast<Capture *>(data);
    GstSample *sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_FLUSHING;
    GstBuffer *buffer = capture->bufferToSend(sample);
    // Each sender's pipeline stamps the buffer with its own running time.
    GST_BUFFER_PTS(buffer) = GST_CLOCK_TIME_NONE;
    GST_BUFFER_DTS(buffer) = GST_CLOCK_TIME_NONE;
    GstSample *out = gst_sample_new(buffer, gst_sample_get_caps(sample), nullptr, nullptr);
    {
        std::lock_guard lock(capture->mutex);
        for (const std::shared_ptr<GstTrack> &track : capture->tracks) {
            if (track->open)
                gst_app_src_push_sample(GST_APP_SRC(track->appsrc), out);
        }
    }
    gst_sample_unref(out);
    gst_buffer_unref(buffer);
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

GstFlowReturn GstMediaEngine::Capture::onPreview(GstAppSink *sink, gpointer data)
{
    auto *capture = static_cast<Capture *>(data);
    GstSample *sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_FLUSHING;
    const QImage image = imageOf(sample);
    gst_sample_unref(sample);
    if (image.isNull() || !capture->video)
        return GST_FLOW_OK;
    const VideoSourceType type = *capture->video;
    GstMediaEngine *engine = capture->engine;
    // The size is reported when it changes, not with each frame: a run of 640x360 images posts one
    // call, and the first 1280x720 image another.
    if (image.size() != capture->previewSize) {
        capture->previewSize = image.size();
        const QSize size = image.size();
        engine->post([engine, type, size] { engine->previewSizeChanged(type, size); });
    }
    engine->frameDecoded(0, type, image);
    return GST_FLOW_OK;
}
