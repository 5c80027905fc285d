// The skin generator draws the same bytes every time, so the artwork in a build never depends
// on when or where it was made.
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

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
