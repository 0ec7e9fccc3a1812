// GstPipeline: the small GStreamer helpers the engine's units share: starting GStreamer, building
// pipelines from descriptions, finding their elements, frames as images, and the bus watch that
// reports a pipeline's errors to the engine.
#pragma once

#define GST_USE_UNSTABLE_API
#include <gst/gst.h>

#include <QImage>
#include <QLoggingCategory>
#include <QString>
#include <optional>

#include "calls/MediaEngine.h"

class GstMediaEngine;

Q_DECLARE_LOGGING_CATEGORY(lcMedia)

namespace MediaPipeline {

// Payload types of the two codecs in every offer.
constexpr int videoPayload = 96;
constexpr int audioPayload = 97;
// Bits per second of the camera's stream, its low stream and a screen share.
constexpr int cameraBitrate = 1'000'000;
constexpr int lowBitrate = 150'000;
constexpr int screenBitrate = 2'000'000;
// Milliseconds the receiving side holds packets to put them in order.
constexpr int jitterLatency = 50;

void initGStreamer();
// A text as a quoted value of a pipeline description.
QString quoted(const QString &text);
// A pipeline from its description (a single element comes wrapped in one); null on an error.
GstElement *parse(const QString &description);
// The named element of a bin, owned by the bin.
GstElement *byName(GstElement *bin, const char *name);
bool hasProperty(gpointer object, const char *name);
// The frame of a sample as an image that keeps the sample until the image is gone.
QImage imageOf(GstSample *sample);

// Reports the pipeline's errors to the engine's thread: a local source's (by its video source
// type; none for the microphone) when `serial` is 0, else the peer connection's of that serial.
void watchBus(GstMediaEngine *engine, GstElement *pipeline, std::optional<VideoSourceType> source, quint64 serial);
void unwatchBus(GstElement *pipeline);

} // namespace MediaPipeline
