// AudioVideoSettings: the settings window's "Audio and video" tab: the microphone, speaker and
// camera pickers, the microphone's level and the camera's picture (or why there is none).
#pragma once

#include <QImage>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include "calls/CallEngine.h"

class AppSettings;
class DeviceCheck;
class QComboBox;
class QLabel;
class QProgressBar;

// The camera's picture, cropped to fill a rounded rectangle.
class CameraPreview : public QWidget {
    Q_OBJECT

public:
    static constexpr int height = 180;
    static constexpr int radius = 8;

    explicit CameraPreview(QWidget *parent = nullptr);

    void setFrame(const QImage &frame);
    void clear();
    const QImage &frame() const { return m_frame; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_frame;
};

class AudioVideoSettings : public QWidget {
    Q_OBJECT

public:
    using DeviceNames = std::function<QStringList(MediaDevice::Kind kind)>;

    static constexpr int levelWidth = 180;

    // Over the system's devices.
    explicit AudioVideoSettings(AppSettings *settings, QWidget *parent = nullptr);
    // Over the given check (taken over) and device lists.
    AudioVideoSettings(AppSettings *settings, DeviceCheck *check, DeviceNames names, QWidget *parent = nullptr);

    DeviceCheck *check() const { return m_check; }

    // The picker's text for a chosen device that is not connected now.
    static QString notConnected(const QString &name);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    struct Picker {
        MediaDevice::Kind kind;
        QComboBox *box;
        QStringList names;
    };
    QComboBox *addPicker(MediaDevice::Kind kind, const QString &name);
    void readDevices();
    void fill(Picker &picker);
    std::optional<QString> chosen(MediaDevice::Kind kind) const;
    void choose(MediaDevice::Kind kind, const std::optional<QString> &name);
    void chosenChanged(MediaDevice::Kind kind);
    void showProblem();

    AppSettings *m_settings;
    DeviceCheck *m_check;
    DeviceNames m_names;
    QList<Picker> m_pickers;
    QProgressBar *m_level;
    CameraPreview *m_preview;
    QWidget *m_problemGroup;
    QLabel *m_problem;
};
