// The latest-find view is drawn with Qt's bilinear filter straight from the decoded bitmap. A PNG
// decode for a scan fills only the rows RowsShown names: the view drawn from such a bitmap must
// be the very image the whole picture gives, for every shape of picture.
#include "imaging/PixelBitmap.h"
#include "imaging/ShownRows.h"
#include "imaging/ViewFit.h"
#include "shell/PictureImage.h"

#include <QTest>

#include <random>

class PictureViewTest : public QObject {
    Q_OBJECT

private slots:
    void AViewReadsOnlyTheShownRows_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        const int sizes[][2] = {{2549, 1915}, {2372, 2079}, {2497, 75}, {2294, 29}, {25, 228},   {893, 35},
                                {721, 2900},  {1191, 1404}, {640, 480}, {101, 100}, {100, 101}, {4000, 1},
                                {1, 3000},    {99, 99},     {7680, 40}};
        for (const auto& size : sizes)
            QTest::addRow("%dx%d", size[0], size[1]) << size[0] << size[1];
    }

    void AViewReadsOnlyTheShownRows()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        PixelBitmap whole;
        SizeForDecoding(whole, width, height, width, height);
        std::mt19937 random(static_cast<unsigned>(width * 7919 + height));
        for (auto& pixel : whole.Pixels)
            pixel = 0xFF000000u | (random() & 0xFFFFFFu);
        PixelBitmap shown;
        SizeZeroed(shown, width, height);
        const std::vector<bool> rows = RowsShown(width, height, ThumbnailSide, LatestFindViewSide);
        for (int y = 0; y < height; ++y)
            if (rows[static_cast<std::size_t>(y)])
                std::copy_n(whole.Pixels.begin() + static_cast<std::ptrdiff_t>(y) * width, width,
                            shown.Pixels.begin() + static_cast<std::ptrdiff_t>(y) * width);
        QCOMPARE(LatestFindViewImage(shown, LatestFindViewSide), LatestFindViewImage(whole, LatestFindViewSide));
    }
};

QTEST_MAIN(PictureViewTest)
#include "PictureViewTest.moc"
