/*
 * Turns text descriptions into GStreamer pipelines, wraps decoded frames as QImages without
 * copying pixels, and carries pipeline errors to the engine. A pipeline comes from parse, its
 * elements are found with byName, and watchBus then installs a handler that posts errors with the
 * source or serial they belong to. unwatchBus has to run before the engine goes away, because the
 * handler keeps a plain pointer to it.
 */
#include "calls/gst/GstPipeline.h"

#include <gst/video/video.h>

#include <mutex>

#include "calls/gst/GstMediaEngine.h"

Q_LOGGING_CATEGORY(lcMedia, "app.media")

namespace MediaPipeline {

void initGStreamer()
{
    static std::once_flag once;
    // Callers on several threads may arrive together; one runs gst_init and the others wait until
    // it is done.
    std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

QString quoted(const QString &text)
{
    QString escaped = text;
    // Backslashes are doubled first. The other way round, the backslash put before a quote would
    // be doubled as well and the quote would end the value early. The text a"b becomes "a\"b".
    escaped.replace(QLatin1Char('\\'), QLatin1StringView("\\\\")).replace(QLatin1Char('"'), QLatin1StringView("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

GstElement *parse(const QString &description)
{
    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
    // gst_parse_launch may return a partly built pipeline together with an error. That counts as
    // failure, so callers get a complete pipeline or null.
    if (error) {
        qCWarning(lcMedia) << "pipeline:" << error->message;
        g_error_free(error);
        if (pipeline)
            gst_object_unref(pipeline);
        return nullptr;
    }
    // A description of one element yields that bare element. The wrapper makes it a bin, which
    // byName needs, with a bus of its own.
    if (pipeline && !GST_IS_PIPELINE(pipeline)) {
        GstElement *wrapper = gst_pipeline_new(nullptr);
        gst_bin_add(GST_BIN(wrapper), pipeline);
        pipeline = wrapper;
    }
    return pipeline;
}

GstElement *byName(GstElement *bin, const char *name)
{
    // The bin keeps its children alive; the reference taken here is not needed.
    GstElement *element = gst_bin_get_by_name(GST_BIN(bin), name);
    if (element)
        gst_object_unref(element);
    return element;
}

bool hasProperty(gpointer object, const char *name)
{
    return g_object_class_find_property(G_OBJECT_GET_CLASS(object), name) != nullptr;
}

QImage imageOf(GstSample *sample)
{
    GstVideoInfo info;
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    if (!buffer || !gst_video_info_from_caps(&info, gst_sample_get_caps(sample)))
        return {};
    struct Mapped {
        GstSample *sample;
        GstMapInfo map;
    };
    // The sample reference and the mapping must outlive this function, as the image points
    // straight into the buffer. They live on the heap until the image's cleanup function releases
    // them.
    auto *mapped = new Mapped {gst_sample_ref(sample), {}};
    if (!gst_buffer_map(buffer, &mapped->map, GST_MAP_READ)) {
        gst_sample_unref(mapped->sample);
        delete mapped;
        return {};
    }
    int stride = GST_VIDEO_INFO_PLANE_STRIDE(&info, 0);
    qsizetype offset = qsizetype(GST_VIDEO_INFO_PLANE_OFFSET(&info, 0));
    // Buffers may carry their own row length and start, which then take precedence over what the
    // caps imply. Ignoring them would shear the picture.
    if (const GstVideoMeta *meta = gst_buffer_get_video_meta(buffer)) {
        stride = meta->stride[0];
        offset = qsizetype(meta->offset[0]);
    }
    // The cleanup runs when the last copy of the image is gone, on whichever thread that happens.
    // It unmaps before dropping the sample, since the sample keeps the buffer alive.
    return QImage(
        mapped->map.data + offset, GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info), stride,
        QImage::Format_RGBX8888,
        [](void *data) {
            auto *mapped = static_cast<Mapped *>(data);
            gst_buffer_unmap(gst_sample_get_buffer(mapped->sample), &mapped->map);
            gst_sample_unref(mapped->sample);
            delete mapped;
        },
        mapped);
}

namespace {

struct BusTag {
    GstMediaEngine *engine;
    std::optional<VideoSourceType> source;
    quint64 serial;
};

// Called directly on the thread that posts the message, often a streaming thread. The tag's values
// are copied into the lambda because unwatchBus may delete the tag before the posted call runs.
GstBusSyncReply onBusMessage(GstBus *, GstMessage *message, gpointer data)
{
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        const auto *tag = static_cast<const BusTag *>(data);
        GError *error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        const QString text = QString::fromUtf8(error ? error->message : "");
        if (error)
            g_error_free(error);
        qCWarning(lcMedia) << "media error:" << GST_OBJECT_NAME(GST_MESSAGE_SRC(message)) << text;
        GstMediaEngine *engine = tag->engine;
        const std::optional<VideoSourceType> source = tag->source;
        const quint64 serial = tag->serial;
        engine->post([engine, source, serial] { engine->onPipelineError(source, serial); });
    }
    // Nothing reads the bus otherwise: every message ends here.
    return GST_BUS_DROP;
}

} // namespace

void watchBus(GstMediaEngine *engine, GstElement *pipeline, std::optional<VideoSourceType> source, quint64 serial)
{
    GstBus *bus = gst_element_get_bus(pipeline);
    gst_bus_set_sync_handler(bus, &onBusMessage, new BusTag {engine, source, serial},
                             [](gpointer data) { delete static_cast<BusTag *>(data); });
    gst_object_unref(bus);
}

void unwatchBus(GstElement *pipeline)
{
    GstBus *bus = gst_element_get_bus(pipeline);
    // Replacing the handler makes the bus run the delete function given in watchBus, which frees
    // the BusTag.
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
}

} // namespace MediaPipeline
