#include "tools/circuitlayout.h"

#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <cmath>

// The legibility rules of a circuit picture, read from the layout's geometry alone.

namespace {

QString pointText(QPointF p)
{
    return QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y());
}

bool horizontal(const QLine& s)
{
    return s.y1() == s.y2();
}

bool vertical(const QLine& s)
{
    return s.x1() == s.x2();
}

// Where a point lies on a straight segment: 0 off it, 1 at an end, 2 inside.
int onSegment(const QLine& s, QPoint p)
{
    if (p == s.p1() || p == s.p2())
        return 1;
    if (horizontal(s) && p.y() == s.y1() && p.x() > std::min(s.x1(), s.x2()) &&
        p.x() < std::max(s.x1(), s.x2()))
        return 2;
    if (vertical(s) && p.x() == s.x1() && p.y() > std::min(s.y1(), s.y2()) &&
        p.y() < std::max(s.y1(), s.y2()))
        return 2;
    return 0;
}

// The wire's degree at a point: the number of stretches that leave it.
int degreeAt(const QList<QLine>& segments, QPoint p)
{
    int degree = 0;
    for (const QLine& s : segments)
        degree += onSegment(s, p);
    return degree;
}

bool rectInside(const QRectF& r)
{
    return r.left() >= kPictureMargin && r.top() >= kPictureMargin &&
           r.right() <= kPictureWidth - 1 - kPictureMargin &&
           r.bottom() <= kPictureHeight - 1 - kPictureMargin;
}

QRectF segmentBounds(const QLine& s)
{
    return QRectF(QPointF(std::min(s.x1(), s.x2()), std::min(s.y1(), s.y2())),
                  QPointF(std::max(s.x1(), s.x2()), std::max(s.y1(), s.y2())));
}

// Closed rectangles that share at least a point.
bool meets(const QRectF& a, const QRectF& b)
{
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() &&
           b.top() <= a.bottom();
}

// The overlap of two closed ranges; negative when apart.
int overlap(int a1, int a2, int b1, int b2)
{
    return std::min(std::max(a1, a2), std::max(b1, b2)) -
           std::max(std::min(a1, a2), std::min(b1, b2));
}

// The points that matter on a net: ends of its segments and its pins.
QList<QPoint> keyPoints(const Net& net)
{
    QList<QPoint> points{net.source};
    points.append(net.sinks);
    for (const QLine& s : net.segments) {
        points.append(s.p1());
        points.append(s.p2());
    }
    std::sort(points.begin(), points.end(),
              [](QPoint a, QPoint b) { return a.x() != b.x() ? a.x() < b.x() : a.y() < b.y(); });
    points.erase(std::unique(points.begin(), points.end()), points.end());
    return points;
}

// The same wire must not lie on itself or cross itself.
void checkSelfOverlap(const Net& net, QStringList& problems)
{
    const QString name = net.signal;
    for (int a = 0; a < net.segments.size(); ++a) {
        for (int b = a + 1; b < net.segments.size(); ++b) {
            const QLine& s = net.segments.at(a);
            const QLine& t = net.segments.at(b);
            if (horizontal(s) == horizontal(t)) {
                const bool sameLine = horizontal(s) ? s.y1() == t.y1() : s.x1() == t.x1();
                const int common = horizontal(s) ? overlap(s.x1(), s.x2(), t.x1(), t.x2())
                                                 : overlap(s.y1(), s.y2(), t.y1(), t.y2());
                if (sameLine && common > 0)
                    problems.append(
                        QStringLiteral("wire %1 runs twice along one stretch").arg(name));
            } else {
                const QLine& h = horizontal(s) ? s : t;
                const QLine& v = horizontal(s) ? t : s;
                const QPoint p(v.x1(), h.y1());
                if (onSegment(h, p) == 2 && onSegment(v, p) == 2)
                    problems.append(
                        QStringLiteral("wire %1 crosses itself at %2").arg(name, pointText(p)));
            }
        }
    }
}

// Connected from the source to every sink, as a tree walked from left to right.
void checkTree(const Net& net, QStringList& problems)
{
    const QString name = net.signal;
    const QList<QPoint> points = keyPoints(net);
    QHash<int, QList<int>> links;
    int edges = 0;
    const auto indexOf = [&](QPoint p) { return static_cast<int>(points.indexOf(p)); };
    for (const QLine& s : net.segments) {
        QList<QPoint> along;
        for (const QPoint& p : points) {
            if (onSegment(s, p))
                along.append(p);
        }
        std::sort(along.begin(), along.end(), [&](QPoint a, QPoint b) {
            return horizontal(s) ? a.x() < b.x() : a.y() < b.y();
        });
        for (int k = 1; k < along.size(); ++k) {
            links[indexOf(along.at(k - 1))].append(indexOf(along.at(k)));
            links[indexOf(along.at(k))].append(indexOf(along.at(k - 1)));
            ++edges;
        }
    }
    QSet<int> seen{indexOf(net.source)};
    QList<int> pending{indexOf(net.source)};
    bool backwards = false;
    while (!pending.isEmpty()) {
        const int from = pending.takeFirst();
        for (const int to : links.value(from)) {
            if (seen.contains(to))
                continue;
            seen.insert(to);
            pending.append(to);
            if (points.at(to).x() < points.at(from).x())
                backwards = true;
        }
    }
    if (backwards)
        problems.append(QStringLiteral("wire %1 runs from right to left").arg(name));
    if (edges != static_cast<int>(seen.size()) - 1 && seen.size() == points.size())
        problems.append(QStringLiteral("wire %1 closes a loop").arg(name));
    for (const QPoint& sink : net.sinks) {
        if (!seen.contains(indexOf(sink)))
            problems.append(QStringLiteral("wire %1 does not reach %2").arg(name, pointText(sink)));
    }
    if (seen.size() != points.size())
        problems.append(QStringLiteral("wire %1 has a stretch that hangs loose").arg(name));
}

// Wires leave a source to the right and come into a pin from the left.
void checkEnds(const Net& net, QStringList& problems)
{
    const QString name = net.signal;
    for (const QLine& s : net.segments) {
        for (const QPoint& sink : net.sinks) {
            if (onSegment(s, sink) == 1 && (!horizontal(s) || std::min(s.x1(), s.x2()) >= sink.x()))
                problems.append(QStringLiteral("wire %1 comes into %2 other than from the left")
                                    .arg(name, pointText(sink)));
        }
        if (onSegment(s, net.source) == 1 &&
            (!horizontal(s) || std::max(s.x1(), s.x2()) <= net.source.x()))
            problems.append(QStringLiteral("wire %1 leaves %2 other than to the right")
                                .arg(name, pointText(net.source)));
    }
}

void checkNetShape(const Net& net, QStringList& problems)
{
    const QString name = net.signal;
    for (const QLine& s : net.segments) {
        if (!horizontal(s) && !vertical(s))
            problems.append(QStringLiteral("wire %1 runs askew from %2 to %3")
                                .arg(name, pointText(s.p1()), pointText(s.p2())));
        else if (s.p1() == s.p2())
            problems.append(
                QStringLiteral("wire %1 has an empty stretch at %2").arg(name, pointText(s.p1())));
    }
    if (!problems.isEmpty())
        return;
    checkSelfOverlap(net, problems);
    checkTree(net, problems);
    checkEnds(net, problems);
}

// The widest distance between neighbouring input pins of any gate: the spacing a reader's eye
// compares an inversion circle with.
int widestPinSpacing(const CircuitLayout& layout)
{
    int widest = 0;
    for (const PlacedGate& gate : layout.gates) {
        for (int k = 1; k < gate.pins.size(); ++k)
            widest = std::max(widest, std::abs(gate.pins.at(k).y() - gate.pins.at(k - 1).y()));
    }
    return widest;
}

// Every circle that passes is clearly larger than a dot.
static_assert(kMinBubble >= kDotDiameter + kMinBubbleOverDot);

void checkSizes(const CircuitLayout& layout, QStringList& problems)
{
    const int spacing = widestPinSpacing(layout);
    const int minBubble = std::max(kMinBubble, (spacing + 1) / 2);
    for (const PlacedGate& gate : layout.gates) {
        if (!isInverting(gate.kind))
            continue;
        const int bubble = gate.footprint.width() - gate.body.width();
        if (bubble < minBubble)
            problems.append(QStringLiteral("the inversion circle of gate %1 is %2 pixels across, "
                                           "less than %3")
                                .arg(gate.name)
                                .arg(bubble)
                                .arg(minBubble));
    }

    for (const PlacedGate& a : layout.gates) {
        for (const PlacedGate& b : layout.gates) {
            if (a.depth != b.depth || a.footprint.top() > b.footprint.top() || a.name == b.name)
                continue;
            const int gap = b.footprint.top() - (a.footprint.top() + a.footprint.height());
            if (gap >= 0 && gap < kMinGateGap)
                problems.append(
                    QStringLiteral("gates %1 and %2 stand %3 pixels apart, less than %4")
                        .arg(a.name, b.name)
                        .arg(gap)
                        .arg(kMinGateGap));
        }
    }

    const double share = heightShare(layout);
    if (share < minHeightShare(layout.level))
        problems.append(
            QStringLiteral("the drawing spans %1 % of the picture's height, less than %2 %")
                .arg(std::floor(share * 1000) / 10)
                .arg(minHeightShare(layout.level) * 100));
}

// A wire comes into every pin along a straight stretch, so that a bend never sits at the pin.
void checkPinStretches(const Net& net, QStringList& problems)
{
    for (const QPoint& sink : net.sinks) {
        for (const QLine& s : net.segments) {
            if (horizontal(s) && onSegment(s, sink) == 1 &&
                std::abs(s.x2() - s.x1()) < kMinPinStretch)
                problems.append(QStringLiteral("wire %1 bends %2 pixels before %3, less than %4")
                                    .arg(net.signal)
                                    .arg(std::abs(s.x2() - s.x1()))
                                    .arg(pointText(sink))
                                    .arg(kMinPinStretch));
        }
    }
}

// Everything inside the picture, clear of the margin.
void checkMargins(const CircuitLayout& layout, QStringList& problems)
{
    for (const PlacedGate& gate : layout.gates) {
        if (!rectInside(QRectF(gate.footprint)))
            problems.append(QStringLiteral("gate %1 reaches into the margin").arg(gate.name));
    }
    for (const PlacedText& text : layout.texts) {
        if (!rectInside(text.ink))
            problems.append(QStringLiteral("text \"%1\" reaches into the margin").arg(text.text));
        if (text.ink.height() < kMinTextHeight)
            problems.append(QStringLiteral("text \"%1\" is %2 pixels high, less than %3")
                                .arg(text.text)
                                .arg(text.ink.height())
                                .arg(kMinTextHeight));
    }
    for (const Net& net : layout.nets) {
        for (const QLine& s : net.segments) {
            if (!rectInside(segmentBounds(s))) {
                problems.append(QStringLiteral("wire %1 reaches into the margin").arg(net.signal));
                break;
            }
        }
    }
    for (const QPoint& dot : layout.dots) {
        if (!rectInside(QRectF(dot.x() - kDotDiameter / 2.0, dot.y() - kDotDiameter / 2.0,
                               kDotDiameter, kDotDiameter)))
            problems.append(
                QStringLiteral("dot at %1 reaches into the margin").arg(pointText(dot)));
    }
}

// Gates stand in columns by depth, left to right, and never overlap.
void checkColumns(const CircuitLayout& layout, QStringList& problems)
{
    QMap<int, int> columnLeft;
    for (const PlacedGate& gate : layout.gates) {
        if (columnLeft.contains(gate.depth) &&
            columnLeft.value(gate.depth) != gate.footprint.left())
            problems.append(QStringLiteral("gate %1 stands outside the column of depth %2")
                                .arg(gate.name)
                                .arg(gate.depth));
        columnLeft.insert(gate.depth, gate.footprint.left());
    }
    for (const PlacedGate& a : layout.gates) {
        for (const PlacedGate& b : layout.gates) {
            if (a.depth < b.depth && a.footprint.left() + a.footprint.width() >= b.footprint.left())
                problems.append(
                    QStringLiteral("gate %1 of depth %2 is not left of gate %3 of depth %4")
                        .arg(a.name)
                        .arg(a.depth)
                        .arg(b.name)
                        .arg(b.depth));
            if (a.name < b.name && meets(QRectF(a.footprint), QRectF(b.footprint)))
                problems.append(QStringLiteral("gates %1 and %2 overlap").arg(a.name, b.name));
        }
    }
}

// Every pin is fed by exactly one wire.
void checkPinFeeds(const CircuitLayout& layout, QStringList& problems)
{
    for (const PlacedGate& gate : layout.gates) {
        for (const QPoint& pin : gate.pins) {
            int feeds = 0;
            for (const Net& net : layout.nets)
                feeds += static_cast<int>(net.sinks.count(pin));
            if (feeds != 1)
                problems.append(QStringLiteral("input %1 of gate %2 has %3 wires")
                                    .arg(pointText(pin), gate.name)
                                    .arg(feeds));
        }
    }
}

// Text stays clear of gates, wires and other text; a gate's symbol stays inside its box.
void checkTexts(const CircuitLayout& layout, QStringList& problems)
{
    for (int a = 0; a < layout.texts.size(); ++a) {
        const PlacedText& text = layout.texts.at(a);
        for (int b = a + 1; b < layout.texts.size(); ++b) {
            if (meets(text.ink, layout.texts.at(b).ink))
                problems.append(QStringLiteral("texts \"%1\" and \"%2\" overlap")
                                    .arg(text.text, layout.texts.at(b).text));
        }
        bool inBox = false;
        for (const PlacedGate& gate : layout.gates) {
            const QRectF body = QRectF(gate.body).adjusted(1, 1, -1, -1);
            if (text.role == TextRole::Symbol && body.contains(text.ink))
                inBox = true;
            else if (meets(text.ink, QRectF(gate.footprint)))
                problems.append(
                    QStringLiteral("text \"%1\" runs into gate %2").arg(text.text, gate.name));
        }
        if (text.role == TextRole::Symbol && !inBox)
            problems.append(QStringLiteral("symbol \"%1\" is not inside its box").arg(text.text));
        for (const Net& net : layout.nets) {
            for (const QLine& s : net.segments) {
                if (meets(text.ink.adjusted(-1, -1, 1, 1), segmentBounds(s))) {
                    problems.append(
                        QStringLiteral("wire %1 touches text \"%2\"").arg(net.signal, text.text));
                    break;
                }
            }
        }
    }
}

// No wire through a gate: a wire meets a gate only at its own pin, with its end.
void checkWiresPastGates(const CircuitLayout& layout, QStringList& problems)
{
    for (const Net& net : layout.nets) {
        for (const QLine& s : net.segments) {
            for (const PlacedGate& gate : layout.gates) {
                const QRectF box(gate.footprint);
                if (!meets(segmentBounds(s), box))
                    continue;
                // Only a stretch that ends at one of the gate's own pins and leads away from the
                // box may touch it, and then only at that pin.
                bool atPin = false;
                for (const QPoint end : {s.p1(), s.p2()}) {
                    const QPoint other = end == s.p1() ? s.p2() : s.p1();
                    const bool intoInput = gate.pins.contains(end) && net.sinks.contains(end) &&
                                           horizontal(s) && other.x() < end.x();
                    const bool fromOutput = gate.output == end && net.source == end &&
                                            horizontal(s) && other.x() > end.x();
                    if (intoInput || fromOutput)
                        atPin = true;
                }
                if (!atPin)
                    problems.append(
                        QStringLiteral("wire %1 runs through gate %2").arg(net.signal, gate.name));
            }
        }
    }
}

// Each wire by itself: straight stretches, connected, left to right, branches with dots, and
// every dot on a branch.
void checkEachWire(const CircuitLayout& layout, QStringList& problems)
{
    QList<QPoint> junctions;
    for (const Net& net : layout.nets) {
        QStringList own;
        checkNetShape(net, own);
        problems.append(own);
        if (!own.isEmpty())
            continue;
        checkPinStretches(net, problems);
        for (const QPoint& p : keyPoints(net)) {
            const int degree = degreeAt(net.segments, p);
            if (degree >= 4)
                problems.append(QStringLiteral("wire %1 branches four ways at %2")
                                    .arg(net.signal, pointText(p)));
            if (degree >= 3) {
                junctions.append(p);
                if (!layout.dots.contains(p))
                    problems.append(QStringLiteral("wire %1 branches at %2 without a dot")
                                        .arg(net.signal, pointText(p)));
            }
        }
    }
    for (const QPoint& dot : layout.dots) {
        if (!junctions.contains(dot))
            problems.append(QStringLiteral("dot at %1 marks no branch").arg(pointText(dot)));
    }
}

// Different wires: never along each other, never touching, crossing only at right angles
// away from dots, and no more often than the layout had to.
void checkWirePairs(const CircuitLayout& layout, QStringList& problems)
{
    int crossings = 0;
    for (int a = 0; a < layout.nets.size(); ++a) {
        for (int b = a + 1; b < layout.nets.size(); ++b) {
            const Net& n = layout.nets.at(a);
            const Net& m = layout.nets.at(b);
            for (const QLine& s : n.segments) {
                for (const QLine& t : m.segments) {
                    if (!(horizontal(s) || vertical(s)) || !(horizontal(t) || vertical(t)))
                        continue;
                    const bool sh = horizontal(s) && !vertical(s);
                    const bool th = horizontal(t) && !vertical(t);
                    if (sh == th) {
                        const int gap = sh ? std::abs(s.y1() - t.y1()) : std::abs(s.x1() - t.x1());
                        const int common = sh ? overlap(s.x1(), s.x2(), t.x1(), t.x2())
                                              : overlap(s.y1(), s.y2(), t.y1(), t.y2());
                        if ((gap == 0 && common >= 0) || (gap < kMinWireGap && common > 0))
                            problems.append(QStringLiteral("wires %1 and %2 run along each other")
                                                .arg(n.signal, m.signal));
                        continue;
                    }
                    const QLine& h = sh ? s : t;
                    const QLine& v = sh ? t : s;
                    const QPoint p(v.x1(), h.y1());
                    const int onH = onSegment(h, p);
                    const int onV = onSegment(v, p);
                    if (!onH || !onV)
                        continue;
                    if (onH != 2 || onV != 2) {
                        problems.append(QStringLiteral("wires %1 and %2 touch at %3")
                                            .arg(n.signal, m.signal, pointText(p)));
                        continue;
                    }
                    ++crossings;
                    for (const QPoint& dot : layout.dots) {
                        if (std::abs(dot.x() - p.x()) + std::abs(dot.y() - p.y()) < kMinWireGap)
                            problems.append(QStringLiteral("wires %1 and %2 cross on a dot at %3")
                                                .arg(n.signal, m.signal, pointText(p)));
                    }
                }
            }
        }
    }
    if (crossings > layout.allowedCrossings)
        problems.append(QStringLiteral("%1 crossings where %2 would do")
                            .arg(crossings)
                            .arg(layout.allowedCrossings));
}

} // namespace

double heightShare(const CircuitLayout& layout)
{
    double top = kPictureHeight;
    double bottom = 0;
    const auto take = [&](double y1, double y2) {
        top = std::min(top, y1);
        bottom = std::max(bottom, y2);
    };
    for (const PlacedGate& gate : layout.gates)
        take(gate.footprint.top(), gate.footprint.top() + gate.footprint.height() + 1);
    for (const PlacedText& text : layout.texts)
        take(text.ink.top(), text.ink.bottom());
    for (const Net& net : layout.nets) {
        for (const QLine& s : net.segments)
            take(std::min(s.y1(), s.y2()), std::max(s.y1(), s.y2()) + 1);
    }
    for (const QPoint& dot : layout.dots)
        take(dot.y() - kDotDiameter / 2.0, dot.y() + kDotDiameter / 2.0 + 1);
    return bottom > top ? (bottom - top) / kPictureHeight : 0.0;
}

QStringList checkLayout(const CircuitLayout& layout)
{
    QStringList problems;
    checkSizes(layout, problems);
    checkMargins(layout, problems);
    checkColumns(layout, problems);
    checkPinFeeds(layout, problems);
    checkTexts(layout, problems);
    checkWiresPastGates(layout, problems);
    checkEachWire(layout, problems);
    checkWirePairs(layout, problems);
    return problems;
}
