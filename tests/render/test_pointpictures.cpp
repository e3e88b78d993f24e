// The pictures of small circles are kept per drawing thread, and those of
// drawings shared out over many threads in one cache that is never emptied:
// a picture a drawing holds keeps its place and its pixels whatever a
// drawing on another thread takes meanwhile (the stereonet is drawn on a
// thread of its own while the main window paints its diagram).
#include "render/pointpictures.h"

#include <QGuiApplication>
#include <QtTest>

#include <thread>

using namespace Corvale::PointPictures;

class TestPointPictures : public QObject {
    Q_OBJECT
private slots:
    void picturesOutliveAnotherThreadsDrawing();
};

void TestPointPictures::picturesOutliveAnotherThreadsDrawing()
{
    const SpriteKey mineKey{kFill | kStroke, 0xFF0000, 0xFFFFFF, 2.5, 2, 1, 3};
    const SpriteKey sharedKey{kFill, 0x0000FF, 0, 4, 0, 2, 0};
    const Sprite& mine = spriteFor(mineKey);
    const QImage mineBefore = mine.image.copy();
    const Sprite* shared = spriteForShared(sharedKey);
    QVERIFY(shared);
    const std::vector<std::uint32_t> sharedBefore = shared->ink;
    QVERIFY(!sharedBefore.empty());

    // Another thread takes more pictures than a thread's cache holds (it
    // empties its own), and begins and draws a shared drawing.
    std::thread other([] {
        for (std::uint32_t c = 0; c < 17000; ++c) spriteFor({kFill, c, 0, 2.5, 0, 0, 0});
        beginSharedSprites(4096);
        for (std::uint32_t c = 0; c < 300; ++c) spriteForShared({kFill, c, 0, 3, 0, 1, 1});
    });
    other.join();

    QCOMPARE(&spriteFor(mineKey), &mine);
    QCOMPARE(mine.image, mineBefore);
    QCOMPARE(spriteForShared(sharedKey), shared);
    QVERIFY(shared->ink == sharedBefore);
}

QTEST_MAIN(TestPointPictures)
#include "test_pointpictures.moc"
