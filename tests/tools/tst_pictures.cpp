// The renderer as the build runs it: the 24 bitmaps it writes, the same bytes on a second run,
// the other gate shapes, and its refusal to draw a circuit that is wrong or breaks a rule.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

QStringList expectedFiles()
{
    QStringList files;
    for (int level = 1; level <= 3; ++level) {
        for (int variant = 1; variant <= 8; ++variant)
            files.append(QStringLiteral("SC%1/sc%1%2.bmp").arg(level).arg(variant));
    }
    return files;
}

// The picture at twice the size for high-density screens, beside the plain one.
QString doubleOf(const QString& file)
{
    return QString(file).replace(QStringLiteral(".bmp"), QStringLiteral("@2x.bmp"));
}

QStringList expectedFilesWithDoubles()
{
    QStringList files = expectedFiles();
    for (const QString& file : expectedFiles())
        files.append(doubleOf(file));
    files.sort();
    return files;
}

QImage inkOf(const QString& path)
{
    return QImage(path, "BMP").convertToFormat(QImage::Format_Grayscale8);
}

// Every file under dir, relative to it, sorted.
QStringList filesUnder(const QString& dir)
{
    QStringList files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(dir).relativeFilePath(it.next()));
    files.sort();
    return files;
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Run
{
    int exitCode = -1;
    QString errors;
};

Run render(const QString& circuits, const QString& out,
           const QString& shapes = QStringLiteral("gost"), const QString& overview = QString())
{
    QStringList arguments{QStringLiteral("--circuits"), circuits,
                          QStringLiteral("--font"),     QStringLiteral(BRELION_PICTURE_FONT),
                          QStringLiteral("--out"),      out,
                          QStringLiteral("--shapes"),   shapes};
    if (!overview.isEmpty())
        arguments << QStringLiteral("--overview") << overview;
    QProcess process;
    process.start(QStringLiteral(BRELION_RENDERER), arguments);
    if (!process.waitForFinished(120000))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

class TestPictures final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void writesTheTwentyFourBitmaps();
    void doublesAreTheSameDrawing();
    void noTwoPicturesOfALevelAlike();
    void sameBytesOnEveryRun();
    void buildFolderHoldsOnlyThePictures();
    void overviewSheet();
    void otherGateShapes();
    void refusesBadCircuits_data();
    void refusesBadCircuits();

private:
    QTemporaryDir m_first;
    QTemporaryDir m_second;
    QTemporaryDir m_sheet;
};

void TestPictures::initTestCase()
{
    QVERIFY(m_first.isValid() && m_second.isValid() && m_sheet.isValid());
    const Run run =
        render(QStringLiteral(BRELION_CIRCUITS_DIR), m_first.path(), QStringLiteral("gost"),
               m_sheet.filePath(QStringLiteral("overview.png")));
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
}

// Exactly SC1/sc11.bmp to SC3/sc38.bmp, each a Windows bitmap of 257 x 153, no two of a level
// alike.
void TestPictures::writesTheTwentyFourBitmaps()
{
    QCOMPARE(filesUnder(m_first.path()), expectedFilesWithDoubles());
    QSet<QByteArray> seen;
    for (const QString& file : expectedFiles()) {
        const QString path = m_first.filePath(file);
        const QByteArray bytes = bytesOf(path);
        QVERIFY2(bytes.startsWith("BM"), qPrintable(file));
        QImageReader reader(path, "BMP");
        QVERIFY2(reader.canRead(), qPrintable(file));
        QCOMPARE(reader.size(), QSize(257, 153));
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
        QCOMPARE(image.size(), QSize(257, 153));
        // Black ink on white, and a circuit's worth of it.
        QCOMPARE(image.pixelColor(0, 0), QColor(Qt::white));
        const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
        int ink = 0;
        for (int y = 0; y < grey.height(); ++y) {
            for (int x = 0; x < grey.width(); ++x)
                ink += grey.pixelColor(x, y).value() < 128 ? 1 : 0;
        }
        QVERIFY2(ink > 400, qPrintable(QStringLiteral("%1: %2 dark pixels").arg(file).arg(ink)));
        seen.insert(bytes);
    }
    QCOMPARE(seen.size(), 24);
}

// Each double is a 514 x 306 bitmap of the same circuit: shrunk to half, its ink falls where the
// plain picture's does.
void TestPictures::doublesAreTheSameDrawing()
{
    for (const QString& file : expectedFiles()) {
        QImageReader reader(m_first.filePath(doubleOf(file)), "BMP");
        QCOMPARE(reader.size(), QSize(514, 306));
        const QImage plain = inkOf(m_first.filePath(file));
        const QImage shrunk = reader.read()
                                  .scaled(257, 153, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                  .convertToFormat(QImage::Format_Grayscale8);
        int inkPixels = 0;
        int missed = 0;
        for (int y = 0; y < 153; ++y) {
            for (int x = 0; x < 257; ++x) {
                if (plain.pixelColor(x, y).value() < 100) {
                    ++inkPixels;
                    missed += shrunk.pixelColor(x, y).value() > 200 ? 1 : 0;
                }
            }
        }
        QVERIFY2(missed * 20 < inkPixels, qPrintable(QStringLiteral("%1: %2 of %3 ink pixels "
                                                                    "missing at twice the size")
                                                         .arg(file)
                                                         .arg(missed)
                                                         .arg(inkPixels)));
    }
}

// Two variants of a level never differ only in a circle or a symbol: at least 2 % of their pixels
// are ink in one and not in the other.
void TestPictures::noTwoPicturesOfALevelAlike()
{
    for (int level = 1; level <= 3; ++level) {
        for (int a = 1; a <= 8; ++a) {
            const QImage first =
                inkOf(m_first.filePath(QStringLiteral("SC%1/sc%1%2.bmp").arg(level).arg(a)));
            for (int b = a + 1; b <= 8; ++b) {
                const QImage second =
                    inkOf(m_first.filePath(QStringLiteral("SC%1/sc%1%2.bmp").arg(level).arg(b)));
                int differing = 0;
                for (int y = 0; y < 153; ++y) {
                    for (int x = 0; x < 257; ++x)
                        differing += (first.pixelColor(x, y).value() < 128) !=
                                     (second.pixelColor(x, y).value() < 128);
                }
                QVERIFY2(differing >= 0.02 * 257 * 153,
                         qPrintable(QStringLiteral("level %1, variants %2 and %3: %4 pixels")
                                        .arg(level)
                                        .arg(a)
                                        .arg(b)
                                        .arg(differing)));
            }
        }
    }
}

void TestPictures::sameBytesOnEveryRun()
{
    const Run run = render(QStringLiteral(BRELION_CIRCUITS_DIR), m_second.path());
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
    for (const QString& file : expectedFilesWithDoubles()) {
        const QByteArray first = bytesOf(m_first.filePath(file));
        QVERIFY(!first.isEmpty());
        QVERIFY2(first == bytesOf(m_second.filePath(file)), qPrintable(file));
    }
}

// The start script copies this folder whole into the installation.
void TestPictures::buildFolderHoldsOnlyThePictures()
{
    QCOMPARE(filesUnder(QStringLiteral(BRELION_PICTURES_DIR)), expectedFilesWithDoubles());
}

// Where a picture stands on the sheet, found by its middle row and then compared whole; (-1, -1)
// when it is not there.
QPoint placeOnSheet(const QImage& sheet, const QImage& picture)
{
    const QImage wanted = picture.convertToFormat(QImage::Format_RGB32);
    const QImage whole = sheet.convertToFormat(QImage::Format_RGB32);
    const int middle = 76;
    const QByteArrayView row(reinterpret_cast<const char*>(wanted.constScanLine(middle)), 257 * 4);
    for (int y = middle; y + 153 - middle <= whole.height(); ++y) {
        const QByteArrayView line(reinterpret_cast<const char*>(whole.constScanLine(y)),
                                  whole.width() * 4);
        for (qsizetype at = line.indexOf(row); at >= 0; at = line.indexOf(row, at + 4)) {
            if (at % 4 == 0 && whole.copy(int(at / 4), y - middle, 257, 153) == wanted)
                return QPoint(int(at / 4), y - middle);
        }
    }
    return QPoint(-1, -1);
}

// Pixels of a reddish colour in a strip of the sheet: the teacher's notes are written in red.
int redPixels(const QImage& sheet, const QRect& strip)
{
    int red = 0;
    for (int y = strip.top(); y <= strip.bottom(); ++y) {
        for (int x = strip.left(); x <= strip.right(); ++x) {
            const QColor c = sheet.pixelColor(x, y);
            red += c.red() > 100 && c.green() < 80 && c.blue() < 80 ? 1 : 0;
        }
    }
    return red;
}

int darkPixels(const QImage& sheet, const QRect& strip)
{
    int dark = 0;
    for (int y = strip.top(); y <= strip.bottom(); ++y) {
        for (int x = strip.left(); x <= strip.right(); ++x)
            dark += qGray(sheet.pixel(x, y)) < 100 ? 1 : 0;
    }
    return dark;
}

// The sheet for people holds every picture as written, side by side with its table, the circuit
// in words under it (both outputs on Hard), and a note under each variant whose key a teacher
// should know about, such as Medium 6, where V is NOT Z.
void TestPictures::overviewSheet()
{
    const QImage sheet(m_sheet.filePath(QStringLiteral("overview.png")), "PNG");
    QVERIFY(!sheet.isNull());
    QVERIFY(sheet.width() >= 3 * 257 && sheet.height() >= 8 * 153);
    for (const char* file : {"SC3/sc38.bmp", "SC2/sc26.bmp", "SC2/sc25.bmp", "SC3/sc37.bmp"}) {
        const QImage picture(m_first.filePath(QLatin1String(file)), "BMP");
        const QPoint at = placeOnSheet(sheet, picture);
        QVERIFY2(at.x() >= 0, file);
        // The circuit in words first, one line an output, in black; then the note, in red.
        const QRect words(at.x(), at.y() + 153 + 2, 257, 30);
        const QRect below(at.x(), words.bottom() + 1, 257, 18);
        QVERIFY2(darkPixels(sheet, words.adjusted(0, 0, 0, -15)) > 50, file);
        QCOMPARE(darkPixels(sheet, words.adjusted(0, 15, 0, 0)) > 50,
                 QByteArray(file).startsWith("SC3"));
        QCOMPARE(redPixels(sheet, words), 0);
        const bool noted = QByteArray(file) == "SC2/sc26.bmp" || QByteArray(file) == "SC3/sc37.bmp";
        QVERIFY2((redPixels(sheet, below) > 50) == noted, file);
    }
}

void TestPictures::otherGateShapes()
{
    QTemporaryDir ansi;
    const Run run =
        render(QStringLiteral(BRELION_CIRCUITS_DIR), ansi.path(), QStringLiteral("ansi"));
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
    QCOMPARE(filesUnder(ansi.path()), expectedFilesWithDoubles());
    for (const QString& file : expectedFiles()) {
        QCOMPARE(QImage(ansi.filePath(file), "BMP").size(), QSize(257, 153));
        QVERIFY2(bytesOf(ansi.filePath(file)) != bytesOf(m_first.filePath(file)), qPrintable(file));
    }
}

void TestPictures::refusesBadCircuits_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("message");
    QTest::newRow("output disagrees with the key")
        << "hard.txt"
        << "    K = NOR V Z\n"
        << "    K = OR V Z\n"
        << "hard.txt: variant 1: the circuit gives 0000110001011101, the answer key is "
           "0000110010100010";
    QTest::newRow("input left out") << "medium.txt"
                                    << "    e = XOR X Y\n    b = AND e Z\n"
                                    << "    e = XOR X Z\n    b = AND e Z\n"
                                    << "medium.txt: variant 6: input Y is not used";
    QTest::newRow("two variants alike") << "easy.txt"
                                        << "    V = NOR X Y\n"
                                        << "    ny = NOT Y\n    nx = NOT X\n    V = AND ny nx\n"
                                        << "easy.txt: variant 6: the same circuit as variant 2";
    // Variant 5's key is variant 8's opposite: drawn as variant 8 with a circle added, it is
    // right but reads as the same picture.
    QTest::newRow("two pictures nearly alike")
        << "easy.txt"
        << "    nx = NOT X\n    a = AND X Y\n    V = OR nx a\n"
        << "    e = XOR X Y\n    V = NAND X e\n"
        << "easy.txt: the pictures of variants 5 and 8 differ in 0.";
    QTest::newRow("column too tall to draw")
        << "hard.txt"
        << "    a = AND X Y\n    K = NOR a Z\n    V = NAND a K\n"
        << "    a = AND X Y\n    b = NOT Z\n    c = NAND X Y\n    d = OR X Z\n"
           "    V = OR a c d\n    K = AND c b\n"
        << "hard.txt: variant 2: none of the";
    QTest::newRow("unreadable line") << "easy.txt"
                                     << "    V = NOR X Y\n"
                                     << "    V = NOR X Y Q R\n"
                                     << "easy.txt: line 16: NOR takes 2 or 3 inputs, not 4";
}

// A wrong or unreadable circuit fails the run before any picture is written.
void TestPictures::refusesBadCircuits()
{
    QFETCH(QString, file);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, message);
    QTemporaryDir circuits;
    QTemporaryDir out;
    for (const QString& name :
         {QStringLiteral("easy.txt"), QStringLiteral("medium.txt"), QStringLiteral("hard.txt")}) {
        QByteArray text = bytesOf(QStringLiteral(BRELION_CIRCUITS_DIR "/") + name);
        if (name == file) {
            QVERIFY2(text.contains(from.toUtf8()), qPrintable(from));
            text.replace(from.toUtf8(), to.toUtf8());
        }
        QFile copy(circuits.filePath(name));
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.write(text);
    }
    const Run run = render(circuits.path(), out.path());
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errors.contains(message), qPrintable(run.errors));
    QCOMPARE(filesUnder(out.path()), QStringList());
}

QTEST_APPLESS_MAIN(TestPictures)
#include "tst_pictures.moc"
