// The legibility checker on a small hand-made layout: it passes as drawn, and each deliberate
// fault in it is reported. Then the layout of the real circuits, which must pass it.

#include "tools/circuitlayout.h"

#include <QFile>
#include <QFontDatabase>
#include <QTest>

#include <algorithm>
#include <functional>

namespace {

PlacedGate gate(const QString& name, int depth, QRect body, QList<QPoint> pins)
{
    PlacedGate g;
    g.name = name;
    g.depth = depth;
    g.body = body;
    g.footprint = QRect(body.left(), body.top(), body.width() + 4, body.height());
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
// b drives K.
//
//   X ---+----[b]--- K
//        |
//        +----[a]--- V
//   Y -------/
CircuitLayout fixture()
{
    CircuitLayout layout;
    layout.gates.append(
        gate(QStringLiteral("a"), 1, QRect(100, 60, 24, 24), {{100, 68}, {100, 76}}));
    layout.gates.append(gate(QStringLiteral("b"), 1, QRect(100, 20, 24, 16), {{100, 28}}));
    layout.texts.append(text(QStringLiteral("X"), TextRole::Input, QRectF(4, 35, 9, 10)));
    layout.texts.append(text(QStringLiteral("Y"), TextRole::Input, QRectF(4, 95, 9, 10)));
    layout.texts.append(text(QStringLiteral("V"), TextRole::Output, QRectF(243, 67, 9, 10)));
    layout.texts.append(text(QStringLiteral("K"), TextRole::Output, QRectF(243, 23, 9, 10)));
    layout.texts.append(text(QStringLiteral("&"), TextRole::Symbol, QRectF(107, 63, 10, 10)));
    layout.nets.append(
        net(QStringLiteral("X"), {16, 40}, {{100, 68}, {100, 28}},
            {{16, 40, 80, 40}, {80, 28, 80, 68}, {80, 68, 100, 68}, {80, 28, 100, 28}}));
    layout.nets.append(net(QStringLiteral("Y"), {16, 100}, {{100, 76}},
                           {{16, 100, 88, 100}, {88, 100, 88, 76}, {88, 76, 100, 76}}));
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
    netOf(l, "Y").segments = {{16, 100, 48, 100},
                              {48, 100, 48, 36},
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
             netOf(l, "Y").segments = {{16, 100, 60, 100},
                                       {60, 100, 60, 40},
                                       {88, 100, 88, 76},
                                       {60, 100, 88, 100},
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
             netOf(l, "Y").segments = {{16, 100, 60, 100},
                                       {60, 100, 60, 42},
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
        {"text in the margin", [](CircuitLayout& l) { l.texts[2].ink = QRectF(246, 67, 9, 10); },
         "text \"V\" reaches into the margin"},
        {"text too small", [](CircuitLayout& l) { l.texts[0].ink.setHeight(8); },
         "text \"X\" is 8 pixels high, less than 9"},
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
             netOf(l, "Y").segments = {{16, 100, 100, 100}, {100, 100, 100, 76}};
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

QTEST_MAIN(TestLayoutCheck)
#include "tst_layoutcheck.moc"
