// What the screen tests share: the colours in an area of a picture; a
// picture of a widget saved in VALDRUNE_SCREENSHOT_DIR; and a real drag with
// the mouse, whose moves and release come from a timer because the drag runs
// its own loop.
#pragma once

#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSet>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace valdrune_test {

// The number of colours in an area of the picture, every step-th pixel
// across and down.
inline int ColoursIn(const QImage& image, const QRect& area, int step = 2)
{
    QSet<QRgb> colours;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); y += step) {
        for (int x = inside.left(); x <= inside.right(); x += step)
            colours.insert(image.pixel(x, y));
    }
    return colours.size();
}

// A picture of the widget saved as name in VALDRUNE_SCREENSHOT_DIR; checks
// that it was saved at the widget's size.
inline QImage SaveShot(QWidget* widget, const QString& name)
{
    const QImage shot = widget->grab().toImage();
    const QString path = QDir(qEnvironmentVariable("VALDRUNE_SCREENSHOT_DIR")).filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    EXPECT_TRUE(shot.save(path));
    EXPECT_EQ(shot.size(), widget->size() * shot.devicePixelRatio());
    return shot;
}

// A real drag from start (in source) to end (in window) in steps moves.
inline void DragByTimer(QWidget* window, QWidget* source, const QPoint& start, const QPoint& end, int steps)
{
    QCursor::setPos(source->mapToGlobal(start));
    QTest::qWait(50);
    int step = 0;
    QTimer timer;
    timer.setInterval(30);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWindow* handle = window->windowHandle();
        const QPoint from = source->mapTo(window, start);
        if (step < steps) {
            const QPoint at = from + (end - from) * (step + 1) / steps;
            QCursor::setPos(window->mapToGlobal(at));
            QTest::mouseMove(handle, at);
        } else {
            QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, end);
            timer.stop();
        }
        ++step;
    });
    timer.start();
    QTest::mousePress(source, Qt::LeftButton, Qt::NoModifier, start);
    QTest::qWait(300);
}

} // namespace valdrune_test
