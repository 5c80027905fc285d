// The skin generator draws the same bytes every time, so the artwork in a build never depends
// on when or where it was made.
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

namespace {

QMap<QString, QByteArray> RunGenerator(const QString& folder)
{
    QProcess generator;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    generator.setProcessEnvironment(environment);
    generator.start(QStringLiteral(QUILLORY_SKIN_GENERATOR), {folder});
    if (!generator.waitForFinished(60000) || generator.exitCode() != 0)
        qFatal("generator failed: %s", generator.readAllStandardError().constData());
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        files.insert(QDir(folder).relativeFilePath(path), file.readAll());
    }
    return files;
}

// The mean difference of two pictures of one size, per colour channel and pixel (0 to 255).
double MeanDifference(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int column = 0; column < x.width(); ++column) {
            const QRgb p = x.pixel(column, row), q = y.pixel(column, row);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q))
                 + std::abs(qAlpha(p) - qAlpha(q));
        }
    }
    return sum / (4.0 * x.width() * x.height());
}

} // namespace

class SkinGeneratorTest : public QObject {
    Q_OBJECT

private slots:
    void twoRunsGiveTheSameBytes()
    {
        QTemporaryDir first, second;
        const auto a = RunGenerator(first.path());
        const auto b = RunGenerator(second.path());
        QVERIFY(a.size() > 40);
        QCOMPARE(a.keys(), b.keys());
        for (const QString& name : a.keys())
            QVERIFY2(a[name] == b[name], qPrintable(name + " differs between runs"));
    }

    // Skin pictures are 24-bit without alpha, at the sizes of their windows.
    void picturesAreOpaqueAndSized()
    {
        QTemporaryDir folder;
        RunGenerator(folder.path());
        const QList<std::pair<QString, QSize>> sizes = {
            {"TForm1/WndImage.png", {706, 560}}, {"TForm2/WndImage.png", {320, 250}},
            {"TForm3a/WndImage.png", {400, 231}}, {"TForm4c/WndImage.png", {320, 240}},
            {"TForm1/TopButton5B.png", {36, 22}}, {"TForm1/Button2A.png", {144, 60}},
            {"TForm2/Button1A.png", {31, 25}}, {"TForm4b/Button2B.png", {93, 30}}};
        for (const auto& [name, size] : sizes) {
            QImage image(folder.filePath(name));
            QVERIFY2(!image.isNull(), qPrintable(name));
            QCOMPARE(image.size(), size);
            QVERIFY2(!image.hasAlphaChannel(), qPrintable(name));
        }
        // Every picture is drawn a second time for dense screens, at exactly twice its size and
        // again without alpha where the 1x one has none.
        int twins = 0;
        for (QDirIterator it(folder.path(), {"*.png"}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            const QString path = it.next();
            if (path.endsWith("@2x.png"))
                continue;
            const QImage single(path);
            const QImage twice(QString(path).replace(".png", "@2x.png"));
            QVERIFY2(!twice.isNull(), qPrintable(path + " has no @2x drawing"));
            QCOMPARE(twice.size(), single.size() * 2);
            QCOMPARE(twice.hasAlphaChannel(), single.hasAlphaChannel());
            // The same artwork in the same places: shrunk back, the 2x drawing looks like the
            // 1x one, up to the finer edges.
            QVERIFY2(MeanDifference(twice.scaled(single.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation), single) < 10.0,
                     qPrintable(path + " and its @2x drawing differ"));
            ++twins;
        }
        QVERIFY(twins > 40);
        // The lit picture is visibly different from the normal one.
        QVERIFY(QImage(folder.filePath("TForm4a/Button1A.png")) != QImage(folder.filePath("TForm4a/Button1B.png")));
        // So is a kind tab's: the kind on show is lit.
        for (const char* kind : {"JPG", "GIF", "PNG"}) {
            const QImage unlit(folder.filePath(QStringLiteral("TForm1/%1TabOff.png").arg(kind)));
            const QImage lit(folder.filePath(QStringLiteral("TForm1/%1TabOn.png").arg(kind)));
            QCOMPARE(unlit.size(), QSize(54, 22));
            QCOMPARE(lit.size(), unlit.size());
            QVERIFY(lit != unlit);
        }
    }
};

QTEST_MAIN(SkinGeneratorTest)
#include "SkinGeneratorTest.moc"
