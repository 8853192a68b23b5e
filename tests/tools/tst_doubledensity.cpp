// The exercise window on a screen at 200 % and at 100 %: at 200 % it draws the picture the build
// made at twice the size, device pixel for device pixel, and otherwise the plain one; the plain
// picture alone decides, as ever, whether the exercise opens. Built once for each scale factor.

#include "exercise/exercisefactory.h"
#include "exercise/picturearea.h"
#include "support/signin.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTest>

Q_DECLARE_METATYPE(Level)

namespace {

QString doubleRelative(Level level, int variant)
{
    return QString(pictureRelative(level, variant))
        .replace(QStringLiteral(".bmp"), QStringLiteral("@2x.bmp"));
}

QImage rgb(const QImage& image)
{
    QImage converted = image.convertToFormat(QImage::Format_RGB32);
    converted.setDevicePixelRatio(1);
    return converted;
}

} // namespace

class TestDoubleDensity final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void windowShowsItsPicture_data();
    void windowShowsItsPicture();

private:
    const QDir m_built{QStringLiteral(BRELION_PICTURES_DIR)};
};

void TestDoubleDensity::initTestCase()
{
    QCOMPARE(qApp->devicePixelRatio(), qreal(BRELION_SCALE_FACTOR));
}

void TestDoubleDensity::windowShowsItsPicture_data()
{
    QTest::addColumn<Level>("level");
    QTest::addColumn<int>("variant");
    // The installation's files: "built" as the build wrote them, the double "missing" or
    // "damaged", or the plain picture replaced by one of its "own" with our double left beside it.
    QTest::addColumn<QString>("doubled");
    QTest::newRow("easy 1") << Level::Easy << 1 << "built";
    QTest::newRow("medium 3") << Level::Medium << 3 << "built";
    QTest::newRow("hard 8") << Level::Hard << 8 << "built";
    QTest::newRow("hard 8, no double") << Level::Hard << 8 << "missing";
    QTest::newRow("hard 8, damaged double") << Level::Hard << 8 << "damaged";
    QTest::newRow("hard 8, own picture beside our double") << Level::Hard << 8 << "own";
}

void TestDoubleDensity::windowShowsItsPicture()
{
    QFETCH(Level, level);
    QFETCH(int, variant);
    QFETCH(QString, doubled);

    TrainerRun run;
    ExerciseWindowFactory factory{run.context};
    run.context.exercises = &factory;
    const QDir install(run.install.dir());
    QVERIFY(install.mkpath(QFileInfo(pictureRelative(level, variant)).path()));
    const QString plainSource = doubled == QLatin1String("own")
                                    ? pictureRelative(level, variant == 1 ? 2 : variant - 1)
                                    : pictureRelative(level, variant);
    QVERIFY(QFile::copy(m_built.filePath(plainSource),
                        install.filePath(pictureRelative(level, variant))));
    if (doubled == QLatin1String("built") || doubled == QLatin1String("own")) {
        QVERIFY(QFile::copy(m_built.filePath(doubleRelative(level, variant)),
                            install.filePath(doubleRelative(level, variant))));
    } else if (doubled == QLatin1String("damaged")) {
        QFile damaged(install.filePath(doubleRelative(level, variant)));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write("BM this is not a bitmap");
    }

    TMainForm* form = run.signIn();
    QVERIFY(form);
    QVERIFY(startExercise(form, level, QString::number(variant)));

    QVERIFY2(run.boxes.shown.isEmpty(), qPrintable(run.boxes.shown.value(0).text));
    QPointer<ExerciseWindow> window = factory.newest(level);
    QVERIFY(window);
    QVERIFY(window->isVisible());
    auto* area = window->findChild<PictureArea*>(QStringLiteral("Image1"));
    QVERIFY(area);
    QCOMPARE(area->size(), QSize(257, 153));

    const QImage plain(install.filePath(pictureRelative(level, variant)), "BMP");
    const QImage twice(m_built.filePath(doubleRelative(level, variant)), "BMP");
    QCOMPARE(twice.size(), plain.size() * 2);
    const QImage shown = area->grab().toImage();
    QCOMPARE(shown.size(), plain.size() * BRELION_SCALE_FACTOR);
    if (BRELION_SCALE_FACTOR == 1 || doubled != QLatin1String("built")) {
        QVERIFY(area->doubleDensityPicture().isNull());
        if (BRELION_SCALE_FACTOR == 1)
            QCOMPARE(rgb(shown), rgb(plain));
        else // the plain picture, enlarged
            QCOMPARE(rgb(shown).scaled(plain.size()), rgb(plain));
    } else {
        QCOMPARE(rgb(shown), rgb(twice));
    }
}

int main(int argc, char* argv[])
{
    qputenv("QT_SCALE_FACTOR", QByteArray::number(BRELION_SCALE_FACTOR));
    QApplication app(argc, argv);
    TestDoubleDensity test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_doubledensity.moc"
