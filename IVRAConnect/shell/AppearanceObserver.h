// AppearanceObserver: keeps the application's style and palette in step with the appearance setting.
#pragma once

#include <QObject>

class AppSettings;

class AppearanceObserver : public QObject {
    Q_OBJECT
public:
    // Applies the current appearance at once and again on every change.
    explicit AppearanceObserver(AppSettings *settings, QObject *parent = nullptr);
};
