// ProgressSpinner: the indeterminate progress indicator, a ring of spokes that turns while shown.
#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>
#include <optional>

class ProgressSpinner : public QWidget {
    Q_OBJECT

public:
    enum class Size { small = 16, regular = 20, large = 32 };

    explicit ProgressSpinner(Size size = Size::regular, QWidget *parent = nullptr);

    Size spinnerSize() const { return m_size; }
    // Draws in this colour rather than the palette's text colour.
    void setColor(const QColor &color);
    bool isSpinning() const { return m_timer.isActive(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    Size m_size;
    std::optional<QColor> m_color;
    QTimer m_timer;
    int m_step = 0;
};
