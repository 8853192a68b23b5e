// The built pictures in the trainer: with the build's picture folder as the installation's, every
// level and variant opens its exercise window showing its own circuit, pixel for pixel.

#include "exercise/circuitpicture.h"
#include "exercise/exercisefactory.h"
#include "exercise/picturearea.h"
#include "support/signin.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTest>

Q_DECLARE_METATYPE(Level)

class TestTrainerPictures final : public QObject
{
    Q_OBJECT

private slots:
    void variantShowsItsCircuit_data();
    void variantShowsItsCircuit();
};

void TestTrainerPictures::variantShowsItsCircuit_data()
{
    QTest::addColumn<Level>("level");
    QTest::addColumn<int>("variant");
    const char* names[] = {"easy", "medium", "hard"};
    for (const Level level : kLevels) {
        for (int variant = 1; variant <= 8; ++variant)
            QTest::addRow("%s %d", names[levelIndex(level)], variant) << level << variant;
    }
}

void TestTrainerPictures::variantShowsItsCircuit()
{
    QFETCH(Level, level);
    QFETCH(int, variant);

    TrainerRun run;
    ExerciseWindowFactory factory{run.context};
    run.context.exercises = &factory;
    // The installation holds the 24 pictures exactly as the build wrote them.
    const QDir built(QStringLiteral(BRELION_PICTURES_DIR));
    for (const Level each : kLevels) {
        for (int n = 1; n <= 8; ++n) {
            const QString relative = pictureRelative(each, n);
            QVERIFY(QDir(run.install.dir()).mkpath(QFileInfo(relative).path()));
            QVERIFY2(QFile::copy(built.filePath(relative),
                                 run.install.dir() + QLatin1Char('/') + relative),
                     qPrintable(relative));
        }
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
    const QImage expected(built.filePath(pictureRelative(level, variant)), "BMP");
    QCOMPARE(expected.size(), QSize(257, 153));
    QCOMPARE(area->picture().convertToFormat(QImage::Format_RGB32),
             expected.convertToFormat(QImage::Format_RGB32));
    // Its double is taken for it on a high-density screen, and no other variant's picture is.
    const QString doubled = QString(pictureRelative(level, variant))
                                .replace(QStringLiteral(".bmp"), QStringLiteral("@2x.bmp"));
    const QImage dense(built.filePath(doubled), "BMP");
    QVERIFY(isDoubleDensityOf(dense, expected));
    const QImage other(built.filePath(pictureRelative(level, variant % 8 + 1)), "BMP");
    QVERIFY(!isDoubleDensityOf(dense, other));
}

QTEST_MAIN(TestTrainerPictures)
#include "tst_trainerpictures.moc"
