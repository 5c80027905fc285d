// The result list's thumbnails are kept packed, some in a scratch file: every pixel must come
// back as it went in, and the icons made from them must draw exactly what an icon of the bitmap
// itself draws, in every mode the list paints.
#include "shell/ThumbnailList.h"
#include "shell/ThumbnailPacking.h"

#include <QPainter>
#include <QPixmap>
#include <QTest>

#include <random>

namespace {

// The pictures a thumbnail may be: noise over the whole range, flat, smooth with edges, the
// extremes, and shapes other than 80x80.
QImage Picture(const QString& kind, int width, int height, unsigned seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            QRgb pixel = 0;
            if (kind == QLatin1String("noise"))
                pixel = qRgb(random() & 0xFF, random() & 0xFF, random() & 0xFF);
            else if (kind == QLatin1String("flat"))
                pixel = qRgb(12, 200, 255);
            else if (kind == QLatin1String("extremes"))
                pixel = (x + y) % 2 ? qRgb(255, 0, 255) : qRgb(0, 255, 0);
            else   // a photograph's soft gradients, an edge and a little noise
                pixel = qRgb((x * 3 + static_cast<int>(random() % 5)) & 0xFF, x > width / 2 ? 240 : (y * 2) & 0xFF,
                             (x + y + static_cast<int>(random() % 3)) & 0xFF);
            reinterpret_cast<QRgb*>(image.scanLine(y))[x] = pixel;
        }
    return image;
}

QImage Painted(const QIcon& icon, QIcon::Mode mode)
{
    QImage canvas(94, 106, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(QColor(0x0B, 0x1F, 0x3A));
    QPainter painter(&canvas);
    icon.paint(&painter, QRect(8, 7, 80, 80), Qt::AlignCenter, mode);
    return canvas;
}

} // namespace

class ThumbnailListTest : public QObject {
    Q_OBJECT

private slots:
    void packingGivesEveryPixelBack_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        for (const char* kind : {"noise", "flat", "extremes", "photo"})
            QTest::addRow("%s 80x80", kind) << kind << 80 << 80;
        QTest::newRow("photo 1x1") << "photo" << 1 << 1;
        QTest::newRow("photo 80x1") << "photo" << 80 << 1;
        QTest::newRow("photo 1x80") << "photo" << 1 << 80;
        QTest::newRow("noise 37x113") << "noise" << 37 << 113;
    }

    void packingGivesEveryPixelBack()
    {
        QFETCH(QString, kind);
        QFETCH(int, width);
        QFETCH(int, height);
        const QImage picture = Picture(kind, width, height, static_cast<unsigned>(width * 31 + height));
        const QByteArray packed = PackThumbnail(picture);
        QVERIFY(!packed.isEmpty());
        const QImage back = UnpackThumbnail(packed);
        QCOMPARE(back.format(), QImage::Format_RGB32);
        QCOMPARE(back, picture);
        if (kind != QLatin1String("noise") && width == 80 && height == 80)
            QVERIFY(packed.size() < width * height * 3);
    }

    // What cannot come back exactly is not packed; what is not a packing unpacks to nothing.
    void packingRefusesAndRejects()
    {
        QVERIFY(PackThumbnail(QImage()).isEmpty());
        QImage translucent(80, 80, QImage::Format_ARGB32);
        translucent.fill(qRgba(10, 20, 30, 40));
        QVERIFY(PackThumbnail(translucent).isEmpty());

        const QByteArray packed = PackThumbnail(Picture(QStringLiteral("photo"), 80, 80, 1));
        QByteArray otherSize = packed;
        otherSize[0] = 81;
        for (const QByteArray& bad : {QByteArray(), packed.left(4), packed.left(packed.size() / 2), otherSize,
                                      QByteArray::fromHex("0000500000"), QByteArray(200, 'x')})
            QVERIFY(UnpackThumbnail(bad).isNull());
    }

    void listKeepsThumbnailsAndDrawsThemAsTheirBitmaps_data()
    {
        QTest::addColumn<int>("budget");
        QTest::newRow("in memory") << static_cast<int>(ThumbnailList::InMemoryBudget);
        QTest::newRow("in the scratch file") << 0;
        QTest::newRow("partly in each") << 40000;
    }

    void listKeepsThumbnailsAndDrawsThemAsTheirBitmaps()
    {
        QFETCH(int, budget);
        ThumbnailList list{static_cast<std::size_t>(budget)};
        QList<QImage> pictures;
        for (int i = 0; i < 12; ++i)
            pictures.append(Picture(i % 3 ? QStringLiteral("photo") : QStringLiteral("noise"), 80, 80, static_cast<unsigned>(i)));
        // Kept as it came: a picture the packing cannot take.
        QImage translucent(80, 80, QImage::Format_ARGB32);
        translucent.fill(qRgba(200, 100, 50, 128));
        pictures.append(translucent);
        const std::size_t heldBefore = ThumbnailList::HeldInMemory();
        for (const QImage& picture : pictures)
            list.append(picture);
        // Read back while the packing goes on, and once it is done.
        QCOMPARE(list.at(0), pictures[0]);
        list.FinishPacking();
        // Within the budget in memory, the rest in the scratch file.
        QVERIFY(ThumbnailList::HeldInMemory() - heldBefore <= static_cast<std::size_t>(budget));
        if (budget < 12 * 80 * 80 * 3)
            QVERIFY(ThumbnailList::HeldInMemory() - heldBefore < 12 * 80 * 80 * 3 / 2);

        QCOMPARE(list.size(), pictures.size());
        qsizetype n = 0;
        for (const QImage& thumbnail : list)
            QCOMPARE(thumbnail, pictures[n++]);
        QVERIFY(list.at(list.size()).isNull());
        QVERIFY(list.Icon(list.size()).isNull());

        // Twice over, more rows than are kept ready: the second time unpacks again.
        for (int round = 0; round < 2; ++round)
            for (qsizetype i = 0; i < pictures.size(); ++i) {
                const QIcon own(QPixmap::fromImage(pictures[i]));
                const QIcon icon = list.Icon(i);
                QVERIFY(!icon.isNull());
                QCOMPARE(icon.actualSize(QSize(80, 80)), own.actualSize(QSize(80, 80)));
                QCOMPARE(icon.pixmap(80, 80).toImage(), own.pixmap(80, 80).toImage());
                QCOMPARE(icon.pixmap(40, 40).toImage(), own.pixmap(40, 40).toImage());
                for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Selected})
                    QCOMPARE(Painted(icon, mode), Painted(own, mode));
            }

        // More than wait to be packed at once: the rest are packed as they come.
        ThumbnailList many{static_cast<std::size_t>(budget)};
        for (int i = 0; i < 300; ++i)
            many.append(pictures[i % 12]);
        for (int i = 0; i < 300; i += 7)
            QCOMPARE(many.at(i), pictures[i % 12]);
        many.FinishPacking();
        for (int i = 0; i < 300; ++i)
            QCOMPARE(many.at(i), pictures[i % 12]);

        // Icons made before a clear still draw their thumbnails; the list starts again.
        const QIcon kept = list.Icon(1);
        list.clear();
        QCOMPARE(list.size(), 0);
        QCOMPARE(kept.pixmap(80, 80).toImage(), QPixmap::fromImage(pictures[1]).toImage());
        list.append(pictures[5]);
        QCOMPARE(list.at(0), pictures[5]);
    }
};

QTEST_MAIN(ThumbnailListTest)
#include "ThumbnailListTest.moc"
