// GstCapture: a local source of the engine (the microphone, the camera or the screen) and the
// tracks of the senders it feeds.
#pragma once

#include "calls/gst/GstPipeline.h"

#include <gst/app/gstappsink.h>

#include <QSize>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "calls/gst/GstMediaEngine.h"

// One track of a sender: the source pushes its raw buffers into `appsrc` while `open`.
struct GstTrack {
    GstElement *appsrc = nullptr;
    std::atomic<bool> open {false};
};

// Its raw buffers go to every open track of the senders; a video source also draws into the
// local view while previewing.
struct GstMediaEngine::Capture {
    GstMediaEngine *engine = nullptr;
    std::optional<VideoSourceType> video;  // none: the microphone
    GstElement *pipeline = nullptr;
    GstElement *previewValve = nullptr;
    std::mutex mutex;
    std::vector<std::shared_ptr<GstTrack>> tracks;
    QSize previewSize;  // the preview's streaming thread only

    Capture(GstMediaEngine *owner, std::optional<VideoSourceType> source) : engine(owner), video(source) { }
    ~Capture() { stop(); }

    bool running() const { return pipeline != nullptr; }
    // Starts the source of that description, stopping what ran; false when it cannot start.
    bool start(const QString &source);
    void stop();
    void setPreview(bool on);
    void add(const std::shared_ptr<GstTrack> &track);
    void remove(const std::shared_ptr<GstTrack> &track);

private:
    static GstFlowReturn onSample(GstAppSink *sink, gpointer data);
    static GstFlowReturn onPreview(GstAppSink *sink, gpointer data);
    // The sample's buffer for the senders: a copy of its own, marked by the frame tap when one is set.
    GstBuffer *bufferToSend(GstSample *sample);
};
