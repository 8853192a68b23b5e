// The legibility checker on a small hand-made layout: it passes as drawn, and each deliberate
// fault in it is reported. Then the layout of the real circuits, which must pass it.

#include "tools/circuitlayout.h"

#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <functional>

namespace {

// room: the space between body and output pin, which an inverting gate's circle fills.
PlacedGate gate(const QString& name, int depth, QRect body, QList<QPoint> pins,
                GateKind kind = GateKind::And, int room = 4)
{
    PlacedGate g;
    g.name = name;
    g.kind = kind;
    g.depth = depth;
    g.body = body;
    g.footprint = QRect(body.left(), body.top(), body.width() + room, body.height());
    g.pins = pins;
    g.output = QPoint(g.footprint.left() + g.footprint.width(), body.top() + body.height() / 2);
    return g;
}

PlacedText text(const QString& t, TextRole role, QRectF ink)
{
    PlacedText placed;
    placed.text = t;
    placed.role = role;
    placed.ink = ink;
    placed.origin = ink.bottomLeft();
    return placed;
}

Net net(const QString& signal, QPoint source, QList<QPoint> sinks, QList<QLine> segments)
{
    return {signal, source, sinks, segments};
}

// X feeds the inverter b above and the AND gate a, branching at a dot; Y feeds a; a drives V,
// b drives K. Two inputs, so it must span Easy's share of the height.
//
//   X ---+----[b]--- K
//        |
//        +----[a]--- V
//   Y -------/
CircuitLayout fixture()
{
    CircuitLayout layout;
    layout.level = Level::Easy;
    layout.gates.append(
        gate(QStringLiteral("a"), 1, QRect(100, 60, 24, 24), {{100, 68}, {100, 76}}));
    layout.gates.append(
        gate(QStringLiteral("b"), 1, QRect(100, 20, 20, 16), {{100, 28}}, GateKind::Not, 8));
    layout.texts.append(text(QStringLiteral("X"), TextRole::Input, QRectF(4, 34, 9, 12)));
    layout.texts.append(text(QStringLiteral("Y"), TextRole::Input, QRectF(4, 110, 9, 12)));
    layout.texts.append(text(QStringLiteral("V"), TextRole::Output, QRectF(243, 66, 9, 12)));
    layout.texts.append(text(QStringLiteral("K"), TextRole::Output, QRectF(243, 22, 9, 12)));
    layout.texts.append(text(QStringLiteral("&"), TextRole::Symbol, QRectF(107, 62, 10, 12)));
    layout.nets.append(
        net(QStringLiteral("X"), {16, 40}, {{100, 68}, {100, 28}},
            {{16, 40, 80, 40}, {80, 28, 80, 68}, {80, 68, 100, 68}, {80, 28, 100, 28}}));
    layout.nets.append(net(QStringLiteral("Y"), {16, 116}, {{100, 76}},
                           {{16, 116, 88, 116}, {88, 116, 88, 76}, {88, 76, 100, 76}}));
    layout.nets.append(net(QStringLiteral("a"), {128, 72}, {{240, 72}}, {{128, 72, 240, 72}}));
    layout.nets.append(net(QStringLiteral("b"), {128, 28}, {{240, 28}}, {{128, 28, 240, 28}}));
    layout.dots.append(QPoint(80, 40));
    return layout;
}

Net& netOf(CircuitLayout& layout, const char* signal)
{
    return *std::find_if(layout.nets.begin(), layout.nets.end(),
                         [&](const Net& n) { return n.signal == QLatin1String(signal); });
}

// Y climbs across both stretches of X on its way to gate a: two crossings.
void crossTwice(CircuitLayout& l)
{
    netOf(l, "Y").segments = {{16, 116, 48, 116},
                              {48, 116, 48, 36},
                              {48, 36, 72, 36},
                              {72, 36, 72, 76},
                              {72, 76, 100, 76}};
}

struct Fault
{
    const char* name;
    std::function<void(CircuitLayout&)> apply;
    const char* problem; // nullptr: the changed layout is still legible
};

const QList<Fault>& faults()
{
    static const QList<Fault> list{
        {"askew wire",
         [](CircuitLayout& l) {
             netOf(l, "a").segments = {{128, 72, 240, 74}};
         },
         "wire a runs askew from (128, 72) to (240, 74)"},
        {"wire through a gate",
         [](CircuitLayout& l) {
             l.gates.append(gate(QStringLiteral("c"), 1, QRect(160, 64, 24, 16), {}));
         },
         "wire a runs through gate c"},
        {"branch without a dot", [](CircuitLayout& l) { l.dots.clear(); },
         "wire X branches at (80, 40) without a dot"},
        {"dot on a plain wire", [](CircuitLayout& l) { l.dots.append(QPoint(50, 40)); },
         "dot at (50, 40) marks no branch"},
        {"wire along another",
         [](CircuitLayout& l) {
             Net& y = netOf(l, "Y");
             y.source = {16, 42};
             y.segments = {{16, 42, 88, 42}, {88, 42, 88, 76}, {88, 76, 100, 76}};
         },
         "wires X and Y run along each other"},
        {"wires touching",
         [](CircuitLayout& l) {
             netOf(l, "Y").segments = {{16, 116, 60, 116},
                                       {60, 116, 60, 40},
                                       {88, 116, 88, 76},
                                       {60, 116, 88, 116},
                                       {88, 76, 100, 76}};
         },
         "wires X and Y touch at (60, 40)"},
        {"needless crossings", crossTwice, "2 crossings where 0 would do"},
        {"crossings that cannot be helped",
         [](CircuitLayout& l) {
             crossTwice(l);
             l.allowedCrossings = 2;
         },
         nullptr},
        {"crossing beside a dot",
         [](CircuitLayout& l) {
             netOf(l, "Y").segments = {{16, 116, 60, 116},
                                       {60, 116, 60, 42},
                                       {60, 42, 92, 42},
                                       {92, 42, 92, 76},
                                       {92, 76, 100, 76}};
             l.allowedCrossings = 2;
         },
         "wires X and Y cross on a dot at (80, 42)"},
        {"gate in the margin",
         [](CircuitLayout& l) {
             l.gates[1] = gate(QStringLiteral("b"), 1, QRect(100, 2, 24, 16), {{100, 28}});
         },
         "gate b reaches into the margin"},
        {"text in the margin", [](CircuitLayout& l) { l.texts[2].ink = QRectF(246, 67, 9, 12); },
         "text \"V\" reaches into the margin"},
        {"text too small", [](CircuitLayout& l) { l.texts[0].ink.setHeight(11); },
         "text \"X\" is 11 pixels high, less than 12"},
        {"inversion circle too small",
         [](CircuitLayout& l) { l.gates[1].footprint.setWidth(l.gates[1].body.width() + 6); },
         "the inversion circle of gate b is 6 pixels across, less than 8"},
        {"inversion circle small beside wide pins",
         [](CircuitLayout& l) {
             // a's pins 20 apart: the circle must be 10 across
             l.gates[0].pins = {{100, 64}, {100, 84}};
         },
         "the inversion circle of gate b is 8 pixels across, less than 10"},
        {"gates of a column too close",
         [](CircuitLayout& l) {
             l.gates[1] = gate(QStringLiteral("b"), 1, QRect(100, 40, 20, 16), {{100, 48}},
                               GateKind::Not, 8);
         },
         "gates b and a stand 4 pixels apart, less than 12"},
        {"bend at a pin",
         [](CircuitLayout& l) {
             netOf(l, "Y").segments = {{16, 116, 92, 116}, {92, 116, 92, 76}, {92, 76, 100, 76}};
         },
         "wire Y bends 8 pixels before (100, 76), less than 12"},
        {"drawing too low for three inputs", [](CircuitLayout& l) { l.level = Level::Medium; },
         "the drawing spans 66.6 % of the picture's height, less than 75 %"},
        {"drawing too low",
         [](CircuitLayout& l) {
             // Y's label and wire moved up to X's
             l.texts[1].ink.moveTop(50);
             Net& y = netOf(l, "Y");
             y.source = {16, 56};
             y.segments = {{16, 56, 88, 56}, {88, 56, 88, 76}, {88, 76, 100, 76}};
         },
         "the drawing spans 42.4 % of the picture's height, less than 60 %"},
        {"wire running right to left",
         [](CircuitLayout& l) {
             Net& a = netOf(l, "a");
             a.sinks = {{240, 110}};
             a.segments = {{128, 72, 200, 72},
                           {200, 72, 200, 90},
                           {200, 90, 180, 90},
                           {180, 90, 180, 110},
                           {180, 110, 240, 110}};
             l.texts[2].ink = QRectF(243, 105, 9, 10);
         },
         "wire a runs from right to left"},
        {"wire falling short",
         [](CircuitLayout& l) {
             netOf(l, "a").segments = {{128, 72, 200, 72}};
         },
         "wire a does not reach (240, 72)"},
        {"pin entered from above",
         [](CircuitLayout& l) {
             netOf(l, "Y").segments = {{16, 116, 100, 116}, {100, 116, 100, 76}};
         },
         "wire Y comes into (100, 76) other than from the left"},
        {"gate out of its column", [](CircuitLayout& l) { l.gates[1].depth = 2; },
         "gate a of depth 1 is not left of gate b of depth 2"},
        {"gates overlapping",
         [](CircuitLayout& l) {
             l.gates[1] = gate(QStringLiteral("b"), 1, QRect(100, 50, 24, 16), {{100, 28}});
         },
         "gates a and b overlap"},
        {"wire over a label", [](CircuitLayout& l) { l.texts[0].ink = QRectF(20, 35, 9, 10); },
         "wire X touches text \"X\""},
        {"symbol outside its box",
         [](CircuitLayout& l) { l.texts[4].ink = QRectF(140, 50, 10, 10); },
         "symbol \"&\" is not inside its box"},
        {"pin without a wire", [](CircuitLayout& l) { netOf(l, "X").sinks.removeLast(); },
         "input (100, 28) of gate b has 0 wires"},
    };
    return list;
}

} // namespace

Q_DECLARE_METATYPE(Level)
Q_DECLARE_METATYPE(GateShapes)

class TestLayoutCheck final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fixtureIsLegible();
    void faultIsReported_data();
    void faultIsReported();
    void realCircuitsAreLegible_data();
    void realCircuitsAreLegible();
    void tooTallColumnIsRefused();
    void paintedCirclesAndDots_data();
    void paintedCirclesAndDots();
    void simpleCircuitDrawnLarge();
    void xorIsDrawn_data();
    void xorIsDrawn();

private:
    QFont m_font;
};

void TestLayoutCheck::initTestCase()
{
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(BRELION_PICTURE_FONT));
    QVERIFY(id >= 0);
    m_font = QFont(QFontDatabase::applicationFontFamilies(id).value(0));
    m_font.setPixelSize(14);
}

void TestLayoutCheck::fixtureIsLegible()
{
    const QStringList problems = checkLayout(fixture());
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

void TestLayoutCheck::faultIsReported_data()
{
    QTest::addColumn<int>("fault");
    for (int i = 0; i < faults().size(); ++i)
        QTest::newRow(faults().at(i).name) << i;
}

void TestLayoutCheck::faultIsReported()
{
    QFETCH(int, fault);
    const Fault& f = faults().at(fault);
    CircuitLayout layout = fixture();
    f.apply(layout);
    const QStringList problems = checkLayout(layout);
    if (!f.problem)
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    else
        QVERIFY2(problems.contains(QLatin1String(f.problem)),
                 qPrintable(problems.join(QLatin1Char('\n'))));
}

void TestLayoutCheck::realCircuitsAreLegible_data()
{
    QTest::addColumn<Level>("level");
    QTest::addColumn<GateShapes>("shapes");
    QTest::newRow("easy") << Level::Easy << GateShapes::Gost;
    QTest::newRow("medium") << Level::Medium << GateShapes::Gost;
    QTest::newRow("hard") << Level::Hard << GateShapes::Gost;
    QTest::newRow("hard, distinctive shapes") << Level::Hard << GateShapes::Ansi;
}

// Every circuit of a level lays out with all its gates in their columns, no crossing, and
// nothing the checker objects to.
void TestLayoutCheck::realCircuitsAreLegible()
{
    QFETCH(Level, level);
    QFETCH(GateShapes, shapes);
    QFile file(QStringLiteral(BRELION_CIRCUITS_DIR "/") + levelFileName(level) +
               QStringLiteral(".txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const CircuitFile parsed = parseCircuitFile(QString::fromUtf8(file.readAll()), level);
    QVERIFY(parsed.errors.isEmpty());
    for (const Circuit& circuit : parsed.circuits) {
        QString error;
        const std::optional<CircuitLayout> layout =
            layoutCircuit(circuit, level, shapes, m_font, &error);
        QVERIFY2(layout,
                 qPrintable(QStringLiteral("variant %1: %2").arg(circuit.variant).arg(error)));
        QCOMPARE(layout->gates.size(), circuit.gates.size());
        for (const PlacedGate& gate : layout->gates)
            QCOMPARE(gate.depth, gateDepth(circuit, gate.name));
        QCOMPARE(layout->allowedCrossings, 0);
        const QStringList problems = checkLayout(*layout);
        QVERIFY2(problems.isEmpty(),
                 qPrintable(QStringLiteral("variant %1: ").arg(circuit.variant) +
                            problems.join(QStringLiteral("; "))));
    }
}

// Four gates of depth 1 do not fit above one another: the layout says so instead of drawing
// them over the margin.
void TestLayoutCheck::tooTallColumnIsRefused()
{
    const QString text =
        QStringLiteral("variant 1\na = AND X Y\nb = NOT Z\nc = NAND X Y\nd = OR X Z\n"
                       "V = OR a c d\nK = AND c b\n");
    CircuitFile parsed = parseCircuitFile(text, Level::Hard);
    QVERIFY(!parsed.circuits.isEmpty());
    QString error;
    QVERIFY(!layoutCircuit(parsed.circuits.first(), Level::Hard, GateShapes::Gost, m_font, &error));
    QVERIFY2(error.contains(QStringLiteral("fits the picture with every wire routed")),
             qPrintable(error));
}

void TestLayoutCheck::paintedCirclesAndDots_data()
{
    QTest::addColumn<int>("scale");
    QTest::addColumn<QString>("spoil"); // what is painted over the picture
    QTest::addColumn<QString>("problem");
    for (const int scale : {1, 2}) {
        const QByteArray at = scale == 1 ? " " : " twice the size ";
        QTest::addRow("as drawn,%sat 1x", at.constData() + 1) << scale << ""
                                                              << "";
        QTest::addRow("circle filled in,%s", at.constData()) << scale << "circle"
                                                             << "the inversion circle of gate b "
                                                                "is not hollow";
        QTest::addRow("dot rubbed out,%s", at.constData()) << scale << "dot"
                                                           << "the junction dot at (80, 40) is "
                                                              "not filled";
    }
}

// The drawn circle is hollow and the dot filled, at both sizes; either spoiled is caught.
void TestLayoutCheck::paintedCirclesAndDots()
{
    QFETCH(int, scale);
    QFETCH(QString, spoil);
    QFETCH(QString, problem);
    const CircuitLayout layout = fixture();
    QImage image(kPictureWidth * scale, kPictureHeight * scale, QImage::Format_RGB32);
    QPainter painter(&image);
    paintLayout(layout, m_font, painter, scale);
    painter.scale(scale, scale);
    if (spoil == QLatin1String("circle")) // b's circle: between its body and its pin at x 128
        painter.fillRect(QRectF(120, 24, 8, 8), Qt::black);
    else if (spoil == QLatin1String("dot"))
        painter.fillRect(QRectF(77, 37, 7, 7), Qt::white);
    painter.end();
    const QStringList problems = checkPainted(layout, image, scale);
    if (problem.isEmpty())
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    else
        QCOMPARE(problems, QStringList{problem});
}

// With room to spare a circuit gets the largest circle and labels.
void TestLayoutCheck::simpleCircuitDrawnLarge()
{
    const CircuitFile parsed =
        parseCircuitFile(QStringLiteral("variant 1\nV = NOR X Y\n"), Level::Easy);
    QVERIFY(!parsed.circuits.isEmpty());
    QString error;
    const std::optional<CircuitLayout> layout =
        layoutCircuit(parsed.circuits.first(), Level::Easy, GateShapes::Gost, m_font, &error);
    QVERIFY2(layout, qPrintable(error));
    QVERIFY(checkLayout(*layout).isEmpty());
    const PlacedGate& nor = layout->gates.first();
    QCOMPARE(nor.footprint.width() - nor.body.width(), 12);
    for (const PlacedText& text : layout->texts)
        QVERIFY2(text.ink.height() >= 14, qPrintable(text.text));
}

void TestLayoutCheck::xorIsDrawn_data()
{
    QTest::addColumn<GateShapes>("shapes");
    QTest::newRow("boxes") << GateShapes::Gost;
    QTest::newRow("distinctive shapes") << GateShapes::Ansi;
}

// An XOR gate is drawn as such: as "=1" in its box, or with the second curve of its shape, so its
// picture differs from the same circuit with an OR inside the gate's outline.
void TestLayoutCheck::xorIsDrawn()
{
    QFETCH(GateShapes, shapes);
    QList<QImage> pictures;
    QList<CircuitLayout> layouts;
    for (const char* kind : {"XOR", "OR"}) {
        const CircuitFile parsed = parseCircuitFile(
            QStringLiteral("variant 1\nV = %1 X Y\n").arg(QLatin1String(kind)), Level::Easy);
        QVERIFY(!parsed.circuits.isEmpty());
        QString error;
        const std::optional<CircuitLayout> layout =
            layoutCircuit(parsed.circuits.first(), Level::Easy, shapes, m_font, &error);
        QVERIFY2(layout, qPrintable(error));
        QImage image(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
        QPainter painter(&image);
        paintLayout(*layout, m_font, painter);
        painter.end();
        pictures.append(image);
        layouts.append(*layout);
    }
    const PlacedGate& xorGate = layouts.at(0).gates.first();
    QCOMPARE(xorGate.kind, GateKind::Xor);
    QCOMPARE(xorGate.body, layouts.at(1).gates.first().body);
    if (shapes == GateShapes::Gost) {
        const auto symbol =
            std::find_if(layouts.at(0).texts.begin(), layouts.at(0).texts.end(),
                         [](const PlacedText& t) { return t.role == TextRole::Symbol; });
        QVERIFY(symbol != layouts.at(0).texts.end());
        QCOMPARE(symbol->text, QStringLiteral("=1"));
        QVERIFY(QRectF(xorGate.body).contains(symbol->ink));
    }
    const QRect outline = xorGate.body.adjusted(-2, 0, 0, 0);
    QVERIFY(pictures.at(0).copy(outline) != pictures.at(1).copy(outline));
    QCOMPARE(pictures.at(0).copy(0, 0, outline.left(), kPictureHeight),
             pictures.at(1).copy(0, 0, outline.left(), kPictureHeight));
}

QTEST_MAIN(TestLayoutCheck)
#include "tst_layoutcheck.moc"
