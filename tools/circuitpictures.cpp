// Build-time program: reads the circuits of the three levels, proves each against its answer key,
// lays it out, checks the legibility rules and writes the 24 exercise pictures
// (SC1/sc1N.bmp, SC2/sc2N.bmp, SC3/sc3N.bmp) and one overview sheet for people.
//
// circuitpictures --circuits DIR --font FILE --out DIR [--overview FILE.png] [--shapes gost|ansi]
//
// Any fault ends it with status 1 before it writes a picture, so the build fails instead of
// shipping a wrong or unreadable exercise.

#include "exercise/picturepath.h"
#include "journal/answerkeys.h"
#include "tools/circuit.h"
#include "tools/circuitlayout.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextStream>

#include <cstdio>
#include <optional>

static_assert(kLevelCount == BRELION_LEVEL_COUNT,
              "BRELION_LEVELS in the top CMakeLists.txt names every level of kLevelFacts");
static_assert(kVariantCount == BRELION_VARIANT_COUNT,
              "BRELION_VARIANT_COUNT in the top CMakeLists.txt is the trainer's kVariantCount");

namespace {

// Pictures for screens of twice the usual density are drawn from the same layout at twice the
// size and stand beside the plain ones.
constexpr int kHighDensity = kDoubleDensityScale;

struct LevelPictures
{
    Level level;
    QList<Circuit> circuits;
    QList<QImage> images;
    QList<QImage> doubleImages;
    // The pictures two variants are compared on: drawn with the boxes, whose symbols carry more
    // ink than the distinctive shapes, so that the measure of "alike" is the same for both.
    QList<QImage> compared;
    double closestPair = 1.0; // the smallest difference between two of them
};

void fail(const QString& message)
{
    std::fprintf(stderr, "circuitpictures: %s\n", qPrintable(message));
}

// One circuit of the level, proved against its answer key, laid out, checked and drawn plain and
// doubled into out; false after the messages when any of that fails.
bool drawCircuit(const Circuit& circuit, const QString& path, GateShapes shapes, const QFont& font,
                 LevelPictures& out)
{
    const Level level = out.level;
    const QString where = QStringLiteral("%1: variant %2").arg(path).arg(circuit.variant);
    const QStringList digits = truthTableDigits(circuit, level);
    const QStringList key = FindAnswerKey(level, circuit.variant).value_or(QStringList());
    if (digits != key) {
        fail(QStringLiteral("%1: the circuit gives %2, the answer key is %3")
                 .arg(where, digits.join(QString()), key.join(QString())));
        return false;
    }
    QString error;
    const std::optional<CircuitLayout> layout = layoutCircuit(circuit, level, shapes, font, &error);
    if (!layout) {
        fail(QStringLiteral("%1: %2").arg(where, error));
        return false;
    }
    const QStringList problems = checkLayout(*layout);
    for (const QString& problem : problems)
        fail(QStringLiteral("%1: %2").arg(where, problem));
    if (!problems.isEmpty()) {
        return false;
    }
    // Every exercise circuit is chosen so that its wires need not cross; a change that
    // brings a crossing back is sent back to the circuit file.
    if (layout->allowedCrossings > 0) {
        fail(QStringLiteral("%1: the best layout found has %2 wire crossings; choose gates "
                            "that can be wired without any")
                 .arg(where)
                 .arg(layout->allowedCrossings));
        return false;
    }
    QStringList painted;
    QList<QImage> images;
    for (const int scale : {1, kHighDensity}) {
        QImage image(kPictureWidth * scale, kPictureHeight * scale, QImage::Format_RGB32);
        QPainter painter(&image);
        paintLayout(*layout, font, painter, scale);
        painter.end();
        painted.append(checkPainted(*layout, image, scale));
        images.append(image);
    }
    painted.removeDuplicates();
    for (const QString& problem : std::as_const(painted))
        fail(QStringLiteral("%1: %2").arg(where, problem));
    if (!painted.isEmpty()) {
        return false;
    }
    out.images.append(images.at(0));
    out.doubleImages.append(images.at(1));
    if (shapes == GateShapes::Gost) {
        out.compared.append(images.at(0));
    } else {
        QImage boxes(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
        const std::optional<CircuitLayout> boxLayout =
            layoutCircuit(circuit, level, GateShapes::Gost, font, nullptr);
        QPainter painter(&boxes);
        if (boxLayout)
            paintLayout(*boxLayout, font, painter);
        painter.end();
        out.compared.append(boxes);
    }
    return true;
}

// Every two pictures of a level differ enough to tell them apart; the closest pair is noted.
bool picturesDiffer(const QString& path, LevelPictures& out)
{
    bool ok = true;
    for (int a = 0; a < out.images.size(); ++a) {
        for (int b = a + 1; b < out.images.size(); ++b) {
            const double difference = inkDifference(out.compared.at(a), out.compared.at(b));
            if (difference < kMinPictureDifference) {
                fail(QStringLiteral("%1: the pictures of variants %2 and %3 differ in %4 % of "
                                    "their pixels, less than %5 %: draw one of them otherwise")
                         .arg(path)
                         .arg(out.circuits.at(a).variant)
                         .arg(out.circuits.at(b).variant)
                         .arg(difference * 100, 0, 'f', 2)
                         .arg(kMinPictureDifference * 100));
                ok = false;
            }
            out.closestPair = std::min(out.closestPair, difference);
        }
    }
    return ok;
}

bool readLevel(const QString& dir, Level level, GateShapes shapes, const QFont& font,
               LevelPictures& out)
{
    const QString path = QDir(dir).filePath(levelFileName(level) + QStringLiteral(".txt"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("%1: %2").arg(path, file.errorString()));
        return false;
    }
    const CircuitFile parsed = parseCircuitFile(QString::fromUtf8(file.readAll()), level);
    bool ok = true;
    for (const QString& error : parsed.errors) {
        fail(QStringLiteral("%1: %2").arg(path, error));
        ok = false;
    }
    if (!ok)
        return false;
    for (const QString& problem : levelProblems(parsed.circuits, level)) {
        fail(QStringLiteral("%1: %2").arg(path, problem));
        ok = false;
    }

    out.level = level;
    out.circuits = parsed.circuits;
    for (const Circuit& circuit : parsed.circuits)
        ok = drawCircuit(circuit, path, shapes, font, out) && ok;
    if (!ok)
        return false;
    return picturesDiffer(path, out);
}

// The truth table of a circuit beside its picture, as the pupil's window shows it.
void drawTable(QPainter& painter, QPoint topLeft, const Circuit& circuit, Level level)
{
    const QStringList inputs = inputNames(level);
    const QStringList outputs = outputNames(level);
    const QStringList digits = truthTableDigits(circuit, level);
    const int columnWidth = 16;
    const int rowHeight = 16;
    const int rows = rowCount(level);
    const QStringList heads = inputs + outputs;
    for (int c = 0; c < heads.size(); ++c) {
        const int x = topLeft.x() + c * columnWidth + (c >= inputs.size() ? 8 : 0);
        painter.drawText(QRect(x, topLeft.y(), columnWidth, rowHeight), Qt::AlignCenter,
                         heads.at(c));
        for (int r = 0; r < rows; ++r) {
            QString digit;
            if (c < inputs.size())
                digit = QString::number((r >> (inputs.size() - 1 - c)) & 1);
            else
                digit = digits.at((c - inputs.size()) * rows + r);
            painter.drawText(QRect(x, topLeft.y() + (r + 1) * rowHeight, columnWidth, rowHeight),
                             Qt::AlignCenter, digit);
        }
    }
    const int split = topLeft.x() + static_cast<int>(inputs.size()) * columnWidth + 4;
    painter.drawLine(split, topLeft.y() + 2, split, topLeft.y() + (rows + 1) * rowHeight);
    painter.drawLine(topLeft.x(), topLeft.y() + rowHeight,
                     topLeft.x() + static_cast<int>(heads.size()) * columnWidth + 8,
                     topLeft.y() + rowHeight);
}

QImage overview(const QList<LevelPictures>& levels, const QFont& font)
{
    const int cellWidth = 257 + 120;
    const int notesHeight = 18;
    // The circuit in words, as the trainer tells it to a screen reader: a line an output.
    const int wordsHeight = 15 * 2;
    const int cellHeight = 153 + 30 + wordsHeight + notesHeight;
    const int margin = 16;
    const int title = 36;
    QImage sheet(margin * 2 + cellWidth * static_cast<int>(levels.size()),
                 margin * 2 + title + cellHeight * 8, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    QFont big = font;
    big.setPixelSize(18);
    painter.setFont(big);
    painter.drawText(
        QRect(margin, margin, sheet.width() - 2 * margin, title), Qt::AlignLeft | Qt::AlignTop,
        QStringLiteral("Схемы заданий: рисунок и таблица истинности каждого варианта"));
    QFont small = font;
    small.setPixelSize(12);
    for (int l = 0; l < levels.size(); ++l) {
        const LevelPictures& level = levels.at(l);
        for (int v = 0; v < level.images.size(); ++v) {
            const QPoint cell(margin + l * cellWidth, margin + title + v * cellHeight);
            painter.setFont(small);
            painter.drawText(QRect(cell.x(), cell.y(), cellWidth, 16),
                             Qt::AlignLeft | Qt::AlignVCenter,
                             QString::fromUtf8(levelFacts(level.level).captionPrefix) +
                                 QString::number(level.circuits.at(v).variant));
            const QPoint picture = cell + QPoint(0, 18);
            painter.drawImage(picture, level.images.at(v));
            painter.setPen(QColor(160, 160, 160));
            painter.drawRect(
                QRect(picture - QPoint(1, 1), QSize(kPictureWidth + 1, kPictureHeight + 1)));
            painter.setPen(Qt::black);
            drawTable(painter, picture + QPoint(kPictureWidth + 12, 0), level.circuits.at(v),
                      level.level);
            const QStringList words = circuitDescription(level.circuits.at(v), level.level);
            for (int line = 0; line < words.size(); ++line) {
                painter.drawText(QRect(picture.x(), picture.y() + kPictureHeight + 3 + 15 * line,
                                       cellWidth - 8, 15),
                                 Qt::AlignLeft | Qt::AlignVCenter, words.at(line));
            }
            // What a teacher should know before handing the variant out.
            const QStringList notes = answerKeyNotes(level.level, level.circuits.at(v).variant);
            if (!notes.isEmpty()) {
                painter.setPen(QColor(160, 0, 0));
                painter.drawText(QRect(picture.x(), picture.y() + kPictureHeight + 3 + wordsHeight,
                                       cellWidth, notesHeight),
                                 Qt::AlignLeft | Qt::AlignVCenter,
                                 notes.join(QStringLiteral("; ")));
                painter.setPen(Qt::black);
            }
        }
    }
    painter.end();
    return sheet;
}

// The label font from its file; nullopt after the message when it does not load.
std::optional<QFont> labelFont(const QString& file)
{
    const int fontId = QFontDatabase::addApplicationFont(file);
    const QStringList families = QFontDatabase::applicationFontFamilies(fontId);
    if (fontId < 0 || families.isEmpty()) {
        fail(QStringLiteral("cannot load the font %1").arg(file));
        return std::nullopt;
    }
    QFont font(families.first());
    font.setPixelSize(14);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// Every level's pictures and their doubles into SC1, SC2, ... below out; the count written, or -1
// after the message.
int writePictures(const QDir& out, const QList<LevelPictures>& levels)
{
    int written = 0;
    for (const LevelPictures& level : levels) {
        const QString folder = pictureFolder(level.level);
        if (!out.mkpath(folder)) {
            fail(QStringLiteral("cannot make %1").arg(out.filePath(folder)));
            return -1;
        }
        for (int v = 0; v < level.images.size(); ++v) {
            const QString plain =
                picturePath(out.absolutePath(), level.level, level.circuits.at(v).variant);
            for (const auto& [path, image] :
                 {std::pair(plain, level.images.at(v)),
                  std::pair(doubleDensityPicturePath(plain), level.doubleImages.at(v))}) {
                if (!image.save(path, "BMP")) {
                    fail(QStringLiteral("cannot write %1").arg(path));
                    return -1;
                }
            }
            ++written;
        }
    }
    return written;
}

} // namespace

int main(int argc, char* argv[])
{
    // Pictures are drawn off screen; no display is needed or used.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    QCommandLineParser options;
    options.addOption({QStringLiteral("circuits"), QStringLiteral("Folder of the circuit files."),
                       QStringLiteral("dir")});
    options.addOption({QStringLiteral("font"), QStringLiteral("Font file for the labels."),
                       QStringLiteral("file")});
    options.addOption({QStringLiteral("out"), QStringLiteral("Folder for SC1, SC2 and SC3."),
                       QStringLiteral("dir")});
    options.addOption({QStringLiteral("overview"), QStringLiteral("PNG sheet of all pictures."),
                       QStringLiteral("file")});
    options.addOption({QStringLiteral("shapes"), QStringLiteral("gost (default) or ansi."),
                       QStringLiteral("style"), QStringLiteral("gost")});
    options.process(app);
    const QString shapesName = options.value(QStringLiteral("shapes"));
    if (!options.isSet(QStringLiteral("circuits")) || !options.isSet(QStringLiteral("font")) ||
        !options.isSet(QStringLiteral("out")) ||
        (shapesName != QLatin1String("gost") && shapesName != QLatin1String("ansi"))) {
        fail(QStringLiteral("usage: circuitpictures --circuits DIR --font FILE --out DIR "
                            "[--overview FILE.png] [--shapes gost|ansi]"));
        return 2;
    }
    const GateShapes shapes =
        shapesName == QLatin1String("ansi") ? GateShapes::Ansi : GateShapes::Gost;

    const std::optional<QFont> loaded = labelFont(options.value(QStringLiteral("font")));
    if (!loaded)
        return 1;
    const QFont& font = *loaded;

    QList<LevelPictures> levels;
    bool ok = true;
    for (const Level level : kLevels) {
        LevelPictures pictures;
        ok = readLevel(options.value(QStringLiteral("circuits")), level, shapes, font, pictures) &&
             ok;
        levels.append(pictures);
    }
    if (!ok)
        return 1;

    const QDir out(options.value(QStringLiteral("out")));
    const int written = writePictures(out, levels);
    if (written < 0)
        return 1;
    if (options.isSet(QStringLiteral("overview"))) {
        const QString path = options.value(QStringLiteral("overview"));
        if (!overview(levels, font).save(path, "PNG")) {
            fail(QStringLiteral("cannot write %1").arg(path));
            return 1;
        }
    }
    std::printf("circuitpictures: %d pictures and their doubles in %s; the two most alike of "
                "each level differ in %.2f %%, %.2f %% and %.2f %% of their pixels\n",
                written, qPrintable(QDir::toNativeSeparators(out.absolutePath())),
                levels.at(0).closestPair * 100, levels.at(1).closestPair * 100,
                levels.at(2).closestPair * 100);
    return 0;
}
