#pragma once

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace wl {

// The picture of one step of the USB-mode guide: a navigator's screen as it looks at that
// step, with the place to tap marked. Drawn here (nothing copied from the navigator), scaled
// to the item's size with the navigator's 16:10 screen kept.
class ExtendedFeaturesPicture : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // 1 to 6; any other step draws only the navigator.
    Q_PROPERTY(int step READ step WRITE setStep NOTIFY stepChanged)

public:
    static constexpr int stepCount = 6;

    explicit ExtendedFeaturesPicture(QQuickItem* parent = nullptr);

    int step() const { return m_step; }
    void setStep(int step);

    void paint(QPainter* painter) override;
    // The same picture into an image of the given size (used for tests and screenshots).
    static void draw(QPainter& painter, const QRectF& bounds, int step);

signals:
    void stepChanged();

private:
    int m_step = 0;
};

} // namespace wl
