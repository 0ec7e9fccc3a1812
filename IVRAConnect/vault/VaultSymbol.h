// VaultSymbol: a symbol drawn as a picture in a shade of the palette, redrawn when the palette changes.
#pragma once

#include <QLabel>

class VaultSymbol : public QLabel {
    Q_OBJECT

public:
    enum class Shade { secondary, tertiary };

    VaultSymbol(const QString &symbol, int size, Shade shade, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void paint();

    int m_size;
    Shade m_shade;
};
