#include "tools/circuitlayout.h"

#include <QFontMetricsF>
#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <queue>
#include <vector>

namespace {

constexpr int kGrid = 4;
constexpr int kSourceStub = 2;                    // grid steps of straight wire out of every source
constexpr int kSinkStub = kMinPinStretch / kGrid; // and into every pin
constexpr int kMaxAttempts = 20000;
constexpr int kLabelLeft = 4;
constexpr int kTop = 8; // highest top of a gate box
constexpr int kBottom = kPictureHeight - 1 - 8;

// One size of the drawing. The pin pitch is a multiple of 8, so that with a margin of 8 above the
// first pin and below the last one every box is a multiple of 8 high and its output, in the
// middle, stays on the grid. Body and circle add up to a whole number of grid steps.
struct Scale
{
    int pinPitch;
    int bodyWidth;
    int bubble; // the room between body and output pin, which an inversion circle fills
    int fontPixels;
};

// Largest first; the first that passes every rule is drawn.
constexpr Scale kScales[] = {
    {24, 36, 12, 20},
    {24, 32, 12, 18},
    {16, 32, 8, 18},
    {16, 28, 8, 17},
};

int footprintWidth(const Scale& scale)
{
    return scale.bodyWidth + scale.bubble;
}

// Box heights and pin offsets from the top by input count; the output sits in the middle.
int gateHeight(const Scale& scale, int inputs)
{
    return inputs == 1 ? std::max(24, scale.pinPitch + 8) : 16 + (inputs - 1) * scale.pinPitch;
}

int pinOffset(const Scale& scale, int inputs, int pin)
{
    if (inputs == 1)
        return gateHeight(scale, 1) / 2;
    return 8 + pin * scale.pinPitch;
}

int snap(double value)
{
    return static_cast<int>(std::lround(value / kGrid)) * kGrid;
}

QString symbolOf(GateKind kind)
{
    switch (kind) {
    case GateKind::And:
    case GateKind::Nand:
        return QStringLiteral("&");
    case GateKind::Xor:
        return QStringLiteral("=1");
    case GateKind::Not:
    case GateKind::Or:
    case GateKind::Nor:
        break;
    }
    return QStringLiteral("1");
}

// ---------------------------------------------------------------------------------------------
// Grid router: each net is routed as a tree, sink by sink, with a shortest-path search that moves
// only right, up and down, so every signal flows from left to right. A grid edge belongs to one
// net at most (no wire along another); another net may only cross a straight stretch at right
// angles, away from dots and bends.

enum Dir
{
    Right = 0,
    Up = 1,
    Down = 2,
    Left = 3,
    None = 4
};
constexpr int kDirBit[4] = {1, 2, 4, 8};
constexpr int kDx[4] = {1, 0, 0, -1};
constexpr int kDy[4] = {0, -1, 1, 0};

Dir opposite(Dir d)
{
    switch (d) {
    case Right:
        return Left;
    case Left:
        return Right;
    case Up:
        return Down;
    case Down:
        return Up;
    case None:
        break;
    }
    return None;
}

struct RouteCost
{
    int crossings = 0;
    int cost = 0;
};

class Router final
{
public:
    static constexpr int kCols = kPictureWidth / kGrid + 1;  // x = 0 .. 256
    static constexpr int kRows = kPictureHeight / kGrid + 1; // y = 0 .. 152

    Router()
        : m_blocked(kCols * kRows, false), m_reservedFor(kCols * kRows, -1),
          m_owner(kCols * kRows, -1), m_dirs(kCols * kRows, 0), m_crosser(kCols * kRows, -1),
          m_dot(kCols * kRows, false), m_straight(kCols * kRows, false)
    {
        for (int j = 0; j < kRows; ++j) {
            for (int i = 0; i < kCols; ++i) {
                const int x = i * kGrid;
                const int y = j * kGrid;
                if (x < kPictureMargin || y < kPictureMargin ||
                    x > kPictureWidth - 1 - kPictureMargin ||
                    y > kPictureHeight - 1 - kPictureMargin)
                    m_blocked[index(i, j)] = true;
            }
        }
    }

    void blockRect(const QRectF& rect)
    {
        for (int j = 0; j < kRows; ++j) {
            for (int i = 0; i < kCols; ++i) {
                if (rect.contains(QPointF(i * kGrid, j * kGrid)))
                    m_blocked[index(i, j)] = true;
            }
        }
    }

    // A node next to a pin belongs to one net only; a straight node is only passed from left to
    // right.
    void reserve(QPoint pixel, int net, bool straight)
    {
        const int n = index(pixel.x() / kGrid, pixel.y() / kGrid);
        m_blocked[n] = false;
        m_reservedFor[n] = net;
        m_straight[n] = m_straight[n] || straight;
    }

    // Routes one net; false when a sink cannot be reached.
    bool route(int net, QPoint source, const QList<QPoint>& sinks, RouteCost& total)
    {
        m_tree.clear();
        const int start = toNode(source);
        m_tree.push_back(start);
        m_owner[start] = net;
        m_sourceNode = start;
        m_sinkNodes.clear();
        for (const QPoint& sink : sinks)
            m_sinkNodes.push_back(toNode(sink));
        for (const QPoint& sink : sinks) {
            if (!routeSink(net, toNode(sink), total))
                return false;
        }
        return true;
    }

    QList<QLine> segmentsOf(int net) const
    {
        QList<QLine> segments;
        // Horizontal runs, then vertical runs, of the net's edges.
        for (int j = 0; j < kRows; ++j) {
            int runStart = -1;
            for (int i = 0; i < kCols; ++i) {
                const bool edge = i + 1 < kCols && hasEdge(net, index(i, j), Right);
                if (edge && runStart < 0)
                    runStart = i;
                if (!edge && runStart >= 0) {
                    segments.append(QLine(runStart * kGrid, j * kGrid, i * kGrid, j * kGrid));
                    runStart = -1;
                }
            }
        }
        for (int i = 0; i < kCols; ++i) {
            int runStart = -1;
            for (int j = 0; j < kRows; ++j) {
                const bool edge = j + 1 < kRows && hasEdge(net, index(i, j), Down);
                if (edge && runStart < 0)
                    runStart = j;
                if (!edge && runStart >= 0) {
                    segments.append(QLine(i * kGrid, runStart * kGrid, i * kGrid, j * kGrid));
                    runStart = -1;
                }
            }
        }
        return segments;
    }

    QList<QPoint> dotsOf(int net) const
    {
        QList<QPoint> dots;
        for (int n = 0; n < kCols * kRows; ++n) {
            if (m_owner[n] == net && std::popcount(static_cast<unsigned>(m_dirs[n])) >= 3)
                dots.append(QPoint((n % kCols) * kGrid, (n / kCols) * kGrid));
        }
        return dots;
    }

private:
    static int index(int i, int j) { return j * kCols + i; }
    static int toNode(QPoint pixel) { return index(pixel.x() / kGrid, pixel.y() / kGrid); }
    static int step(int n, Dir d) { return n + kDx[d] + kDy[d] * kCols; }
    static bool inside(int n, Dir d)
    {
        const int i = n % kCols + kDx[d];
        const int j = n / kCols + kDy[d];
        return i >= 0 && j >= 0 && i < kCols && j < kRows;
    }

    bool hasEdge(int net, int n, Dir d) const
    {
        if (!inside(n, d))
            return false;
        const auto uses = [&](int node, Dir dir) {
            return (m_owner[node] == net && (m_dirs[node] & kDirBit[dir])) ||
                   (m_crosser[node] == net &&
                    (dir == Right || dir == Left
                         ? (m_dirs[node] & (kDirBit[Up] | kDirBit[Down]))
                         : (m_dirs[node] & (kDirBit[Left] | kDirBit[Right]))));
        };
        return uses(n, d) && uses(step(n, d), opposite(d));
    }

    bool edgeUsed(int n, Dir d) const
    {
        const int m = step(n, d);
        const auto used = [&](int node, Dir dir) {
            if (m_owner[node] < 0)
                return false;
            if (m_dirs[node] & kDirBit[dir])
                return true;
            // A crossing node: the crossing net goes straight across the owner's wire.
            if (m_crosser[node] >= 0) {
                const bool ownerHorizontal = m_dirs[node] & (kDirBit[Left] | kDirBit[Right]);
                const bool horizontal = dir == Left || dir == Right;
                return ownerHorizontal != horizontal;
            }
            return false;
        };
        return used(n, d) || used(m, opposite(d));
    }

    bool straightThrough(int n) const
    {
        const int dirs = m_dirs[n];
        return dirs == (kDirBit[Left] | kDirBit[Right]) || dirs == (kDirBit[Up] | kDirBit[Down]);
    }

    bool isSinkOrSource(int n) const
    {
        return n == m_sourceNode ||
               std::find(m_sinkNodes.begin(), m_sinkNodes.end(), n) != m_sinkNodes.end();
    }

    struct State
    {
        int cost;
        int order;
        int node;
        Dir in;
        bool operator>(const State& other) const
        {
            return cost != other.cost ? cost > other.cost : order > other.order;
        }
    };

    bool routeSink(int net, int target, RouteCost& total)
    {
        constexpr int kInf = std::numeric_limits<int>::max();
        constexpr int kBend = 3;
        constexpr int kCross = 40;
        constexpr int kJoin = 2;
        const int states = kCols * kRows * 5;
        std::vector<int> best(static_cast<size_t>(states), kInf);
        std::vector<int> parent(static_cast<size_t>(states), -1);
        std::priority_queue<State, std::vector<State>, std::greater<State>> open;
        int order = 0;
        const auto stateOf = [](int node, Dir in) { return node * 5 + in; };

        for (const int n : m_tree) {
            Dir in = None;
            int cost = kJoin;
            if (n == m_sourceNode) {
                if (m_dirs[n] != 0)
                    continue; // the source already has its one outgoing wire
                in = Right;   // the first stretch leaves the source to the right
                cost = 0;
            } else if (isSinkOrSource(n) || m_crosser[n] >= 0 ||
                       std::popcount(static_cast<unsigned>(m_dirs[n])) >= 3 ||
                       m_reservedFor[n] >= 0) {
                continue;
            }
            const int s = stateOf(n, in);
            best[static_cast<size_t>(s)] = cost;
            open.push({cost, order++, n, in});
        }

        int reached = -1;
        while (!open.empty()) {
            const State current = open.top();
            open.pop();
            const int s = stateOf(current.node, current.in);
            if (current.cost != best[static_cast<size_t>(s)])
                continue;
            if (current.node == target && current.in == Right) {
                reached = s;
                break;
            }
            const bool crossingHere = m_owner[current.node] >= 0 && m_owner[current.node] != net;
            for (const Dir d : {Right, Up, Down}) {
                if (current.in != None && d == opposite(current.in))
                    continue;
                if (crossingHere && d != current.in)
                    continue; // a crossing goes straight on
                if (m_straight[current.node] && d != Right)
                    continue;
                if (!inside(current.node, d))
                    continue;
                const int m = step(current.node, d);
                if (m_straight[m] && d != Right)
                    continue;
                if (m_blocked[m] || edgeUsed(current.node, d))
                    continue;
                if (m_reservedFor[m] >= 0 && m_reservedFor[m] != net)
                    continue;
                if (isSinkOrSource(m) && m != target)
                    continue;
                int cost = current.cost + 1;
                if (current.in != None && d != current.in)
                    cost += kBend;
                if (m_owner[m] == net)
                    continue; // never back into its own tree
                if (m_owner[m] >= 0) {
                    // Crossing another wire: only at right angles through a plain stretch.
                    const bool otherHorizontal = m_dirs[m] == (kDirBit[Left] | kDirBit[Right]);
                    const bool horizontal = d == Right;
                    if (!straightThrough(m) || m_crosser[m] >= 0 || m_dot[m] ||
                        otherHorizontal == horizontal || m == target || crossingHere)
                        continue;
                    cost += kCross;
                }
                cost += nearbyPenalty(net, m, d);
                const int ms = stateOf(m, d);
                if (cost < best[static_cast<size_t>(ms)]) {
                    best[static_cast<size_t>(ms)] = cost;
                    parent[static_cast<size_t>(ms)] = s;
                    open.push({cost, order++, m, d});
                }
            }
        }
        if (reached < 0)
            return false;

        // Walk back and commit the path.
        std::vector<int> path;
        for (int s = reached; s >= 0; s = parent[static_cast<size_t>(s)])
            path.push_back(s);
        std::reverse(path.begin(), path.end());
        total.cost += best[static_cast<size_t>(reached)];
        for (size_t k = 1; k < path.size(); ++k) {
            const int from = path[k - 1] / 5;
            const int to = path[k] / 5;
            const Dir d = static_cast<Dir>(path[k] % 5);
            mark(net, from, d);
            mark(net, to, opposite(d));
        }
        for (size_t k = 1; k < path.size(); ++k) {
            const int node = path[k] / 5;
            if (m_crosser[node] == net)
                ++total.crossings;
            else
                m_tree.push_back(node);
        }
        const int joined = path.front() / 5;
        if (std::popcount(static_cast<unsigned>(m_dirs[joined])) >= 3)
            m_dot[joined] = true;
        return true;
    }

    void mark(int net, int node, Dir d)
    {
        if (m_owner[node] < 0 || m_owner[node] == net) {
            m_owner[node] = net;
            m_dirs[node] |= kDirBit[d];
        } else {
            m_crosser[node] = net;
        }
    }

    // Wires keep a free grid line from other wires where they can, so parallels stay apart.
    int nearbyPenalty(int net, int node, Dir d) const
    {
        int penalty = 0;
        const std::array<Dir, 2> sides =
            d == Right ? std::array<Dir, 2>{Up, Down} : std::array<Dir, 2>{Left, Right};
        for (const Dir side : sides) {
            if (!inside(node, side))
                continue;
            const int m = step(node, side);
            if (m_owner[m] >= 0 && m_owner[m] != net)
                penalty += 2;
            if (m_blocked[m])
                penalty += 1;
        }
        return penalty;
    }

    std::vector<bool> m_blocked;
    std::vector<int> m_reservedFor;
    std::vector<int> m_owner;
    std::vector<int> m_dirs;
    std::vector<int> m_crosser;
    std::vector<bool> m_dot;
    std::vector<bool> m_straight;
    std::vector<int> m_tree;
    int m_sourceNode = -1;
    std::vector<int> m_sinkNodes;
};

// ---------------------------------------------------------------------------------------------
// Placement

struct Placement
{
    QHash<QString, int> inputY;   // terminal y of each input
    QHash<QString, QRect> bodies; // gate boxes
    QHash<QString, int> outputY;  // terminal y of V (and K)
};

struct Candidate
{
    CircuitLayout layout;
    RouteCost cost;
};

PlacedText placeText(const QString& text, TextRole role, const QFontMetricsF& metrics, double left,
                     double centreY)
{
    const QRectF tight = metrics.tightBoundingRect(text);
    PlacedText placed;
    placed.text = text;
    placed.role = role;
    placed.origin = QPointF(std::round(left - tight.left()),
                            std::round(centreY - (tight.top() + tight.height() / 2)));
    placed.ink = tight.translated(placed.origin);
    return placed;
}

class Planner final
{
public:
    Planner(const Circuit& circuit, Level level, GateShapes shapes, const QFont& font,
            const Scale& scale)
        : m_circuit(circuit), m_level(level), m_shapes(shapes), m_scale(scale),
          m_metrics(sized(font, scale.fontPixels))
    {
        for (const Gate& gate : circuit.gates) {
            const int depth = gateDepth(circuit, gate.name);
            m_depth.insert(gate.name, depth);
            m_maxDepth = std::max(m_maxDepth, depth);
        }
        m_columns.resize(m_maxDepth);
        for (const Gate& gate : circuit.gates)
            m_columns[m_depth.value(gate.name) - 1].append(gate.name);

        // The wires start right of the widest input label and end left of the widest output
        // label, which stands against the right margin.
        double inputRight = 0;
        for (const QString& input : inputNames(level))
            inputRight = std::max(inputRight, m_metrics.tightBoundingRect(input).width());
        m_inputX = ceilToGrid(kLabelLeft + inputRight + 3);
        double outputWidth = 0;
        for (const QString& output : outputNames(level))
            outputWidth = std::max(outputWidth, m_metrics.tightBoundingRect(output).width());
        m_outputLabelLeft = kPictureWidth - 1 - kPictureMargin - std::ceil(outputWidth) - 1;
        m_outputX = floorToGrid(m_outputLabelLeft - 3);

        const int footprint = footprintWidth(scale);
        const int free = m_outputX - m_inputX - m_maxDepth * footprint;
        for (int c = 0; c < m_maxDepth; ++c)
            m_columnX.append(snap(m_inputX + free * (c + 1.0) / (m_maxDepth + 1) + c * footprint));
    }

    // The best layout that passes every rule, else the best one found at all (for its problems
    // to be reported), else nothing.
    struct Result
    {
        std::optional<CircuitLayout> legible;
        std::optional<CircuitLayout> any;
        int tried = 0;
    };

    Result run() const
    {
        Result result;
        std::optional<Candidate> best;
        std::optional<Candidate> bestAny;
        std::vector<QStringList> orders(m_columns.begin(), m_columns.end());
        for (auto& column : orders)
            column.sort();
        for (;;) {
            for (const int gap : {kMinGateGap, kMinGateGap + 4, kMinGateGap + 8}) {
                for (const double spread : {1.0, 0.85, 0.7}) {
                    ++result.tried;
                    std::optional<Candidate> candidate = attempt(orders, gap, spread);
                    if (!candidate)
                        continue;
                    candidate->layout.allowedCrossings = candidate->cost.crossings;
                    if (!bestAny || better(candidate->cost, bestAny->cost))
                        bestAny = candidate;
                    if ((!best || better(candidate->cost, best->cost)) &&
                        checkLayout(candidate->layout).isEmpty())
                        best = std::move(candidate);
                }
            }
            // Columns of a handful of gates give a few dozen orders; the cap only bounds the
            // time a huge column could take.
            if (result.tried >= kMaxAttempts || !nextOrder(orders))
                break;
        }
        if (best)
            result.legible = best->layout;
        if (bestAny)
            result.any = bestAny->layout;
        return result;
    }

private:
    static QFont sized(QFont font, int pixels)
    {
        font.setPixelSize(pixels);
        return font;
    }

    static int ceilToGrid(double value)
    {
        return static_cast<int>(std::ceil(value / kGrid)) * kGrid;
    }

    static int floorToGrid(double value)
    {
        return static_cast<int>(std::floor(value / kGrid)) * kGrid;
    }

    static bool better(const RouteCost& a, const RouteCost& b)
    {
        return a.crossings != b.crossings ? a.crossings < b.crossings : a.cost < b.cost;
    }

    static bool nextOrder(std::vector<QStringList>& orders)
    {
        for (auto& column : orders) {
            if (std::next_permutation(column.begin(), column.end()))
                return true;
            // wrapped around to the sorted order: carry on to the next column
        }
        return false;
    }

    // Source y of a signal in the placement built so far.
    int sourceY(const QString& signal, const Placement& placement) const
    {
        if (placement.inputY.contains(signal))
            return placement.inputY.value(signal);
        const QRect body = placement.bodies.value(signal);
        return body.top() + body.height() / 2;
    }

    // spread: the share of the free height over which the input terminals stand, first to last.
    std::optional<Candidate> attempt(const std::vector<QStringList>& orders, int gap,
                                     double spread) const
    {
        Placement placement;
        const QStringList inputs = inputNames(m_level);
        const int n = static_cast<int>(inputs.size());
        const double labelHalf = m_scale.fontPixels / 2.0 + 2;
        const double first = kTop + labelHalf;
        const double last = kBottom - labelHalf;
        const double band = (last - first) * spread;
        const double top = (first + last - band) / 2;
        for (int k = 0; k < n; ++k)
            placement.inputY.insert(inputs.at(k), snap(top + band * k / (n - 1)));

        const int snapReach = m_scale.pinPitch / 2;
        for (int c = 0; c < m_maxDepth; ++c) {
            const QStringList& column = orders[static_cast<size_t>(c)];
            QList<int> tops;
            QList<int> heights;
            for (const QString& name : column) {
                const Gate& gate = m_circuit.gate(name);
                const int pins = static_cast<int>(gate.inputs.size());
                const int height = gateHeight(m_scale, pins);
                double sum = 0;
                for (const QString& input : gate.inputs)
                    sum += sourceY(input, placement);
                const double centre = sum / static_cast<double>(pins);
                int top = snap(centre - height / 2.0);
                // A source a step or two away from its pin gets a straight wire instead of a
                // small jog: move the gate to it.
                QList<int> sources;
                for (const QString& input : gate.inputs)
                    sources.append(sourceY(input, placement));
                std::sort(sources.begin(), sources.end());
                int shift = snapReach + 1;
                for (int k = 0; k < sources.size(); ++k) {
                    const int pinY = top + pinOffset(m_scale, pins, k);
                    const int offset = sources.at(k) - pinY;
                    if (std::abs(offset) <= snapReach && std::abs(offset) < std::abs(shift))
                        shift = offset;
                }
                if (std::abs(shift) <= snapReach)
                    top += shift;
                tops.append(top);
                heights.append(height);
            }
            // Push apart top to bottom, then back up from the bottom edge.
            for (int i = 0; i < tops.size(); ++i) {
                if (i > 0)
                    tops[i] = std::max(tops[i], tops[i - 1] + heights[i - 1] + gap);
                tops[i] = std::max(tops[i], kTop);
            }
            for (int i = static_cast<int>(tops.size()) - 1; i >= 0; --i) {
                const int limit = i + 1 < tops.size() ? tops[i + 1] - gap : kBottom;
                tops[i] = std::min(tops[i], limit - heights[i]);
            }
            if (!tops.isEmpty() && tops.first() < kTop)
                return std::nullopt;
            for (int i = 0; i < column.size(); ++i) {
                placement.bodies.insert(
                    column.at(i), QRect(m_columnX[c], tops[i], m_scale.bodyWidth, heights[i]));
            }
        }

        const QStringList outputs = outputNames(m_level);
        QList<int> outY;
        for (const QString& output : outputs)
            outY.append(sourceY(output, placement));
        if (outY.size() == 2) {
            if (outY[0] >= outY[1])
                return std::nullopt; // V stays above K, as in the table
            const int missing = m_scale.fontPixels + 8 - (outY[1] - outY[0]);
            if (missing > 0) {
                outY[0] -= snap(missing / 2.0 + 2);
                outY[1] += snap(missing / 2.0 + 2);
            }
        }
        for (int k = 0; k < outputs.size(); ++k)
            placement.outputY.insert(outputs.at(k), outY[k]);
        return wire(placement);
    }

    std::optional<Candidate> wire(const Placement& placement) const
    {
        Candidate candidate;
        CircuitLayout& layout = candidate.layout;
        layout.level = m_level;
        layout.shapes = m_shapes;
        layout.fontPixels = m_scale.fontPixels;
        Router router;

        QHash<QString, QPoint> sourcePoint;
        for (const QString& input : inputNames(m_level)) {
            const int y = placement.inputY.value(input);
            layout.texts.append(placeText(input, TextRole::Input, m_metrics, kLabelLeft, y));
            sourcePoint.insert(input, QPoint(m_inputX, y));
        }
        for (const QString& output : outputNames(m_level)) {
            layout.texts.append(placeText(output, TextRole::Output, m_metrics, m_outputLabelLeft,
                                          placement.outputY.value(output)));
        }

        // Gates, with each input pin taken by the source nearest in height, so wires into one
        // gate do not cross on the way in.
        QHash<QString, QList<QPoint>> sinksOf;
        const int footprint = footprintWidth(m_scale);
        for (const Gate& gate : m_circuit.gates) {
            PlacedGate placed;
            placed.name = gate.name;
            placed.kind = gate.kind;
            placed.depth = m_depth.value(gate.name);
            placed.body = placement.bodies.value(gate.name);
            placed.footprint =
                QRect(placed.body.left(), placed.body.top(), footprint, placed.body.height());
            placed.output = QPoint(placed.body.left() + footprint,
                                   placed.body.top() + placed.body.height() / 2);
            sourcePoint.insert(gate.name, placed.output);
            const int inputs = static_cast<int>(gate.inputs.size());
            for (int k = 0; k < inputs; ++k) {
                const int y = placed.body.top() + pinOffset(m_scale, inputs, k);
                placed.pins.append(QPoint(placed.body.left(), y));
            }
            QStringList bySource = gate.inputs;
            std::stable_sort(bySource.begin(), bySource.end(),
                             [&](const QString& a, const QString& b) {
                                 return sourceY(a, placement) < sourceY(b, placement);
                             });
            for (int k = 0; k < inputs; ++k)
                sinksOf[bySource.at(k)].append(placed.pins.at(k));
            if (m_shapes == GateShapes::Gost) {
                const QString symbol = symbolOf(gate.kind);
                const QRectF tight = m_metrics.tightBoundingRect(symbol);
                const double centreY = inputs == 1 ? placed.body.top() + placed.body.height() / 2.0
                                                   : placed.body.top() + 4 + tight.height() / 2;
                layout.texts.append(placeText(
                    symbol, TextRole::Symbol, m_metrics,
                    placed.body.left() + (m_scale.bodyWidth - tight.width()) / 2, centreY));
            }
            layout.gates.append(placed);
        }
        for (const QString& output : outputNames(m_level))
            sinksOf[output].append(QPoint(m_outputX, placement.outputY.value(output)));

        // Everything that is not a wire keeps wires out.
        for (const PlacedGate& gate : layout.gates)
            router.blockRect(QRectF(gate.footprint).adjusted(-0.5, -0.5, 0.5, 0.5));
        for (const PlacedText& text : layout.texts) {
            if (text.role != TextRole::Symbol)
                router.blockRect(text.ink.adjusted(-2, -2, 2, 2));
        }

        // Nets in order of their source from left to right, top to bottom.
        QStringList signalOrder = inputNames(m_level);
        for (int c = 0; c < m_maxDepth; ++c) {
            QStringList column = m_columns[c];
            std::sort(column.begin(), column.end(), [&](const QString& a, const QString& b) {
                return sourceY(a, placement) < sourceY(b, placement);
            });
            signalOrder.append(column);
        }
        for (const QString& signal : signalOrder) {
            if (!sinksOf.contains(signal))
                continue;
            Net net;
            net.signal = signal;
            net.source = sourcePoint.value(signal);
            net.sinks = sinksOf.value(signal);
            std::sort(net.sinks.begin(), net.sinks.end(), [&](QPoint a, QPoint b) {
                const int da = std::abs(a.y() - net.source.y());
                const int db = std::abs(b.y() - net.source.y());
                return da != db ? da < db : a.x() < b.x();
            });
            layout.nets.append(net);
        }
        for (int id = 0; id < layout.nets.size(); ++id) {
            const Net& net = layout.nets.at(id);
            // A wire leaves its source and enters a pin with a straight stretch, so bends and
            // branches keep clear of the gates.
            for (int k = 0; k <= kSourceStub; ++k)
                router.reserve(net.source + QPoint(k * kGrid, 0), id, k < kSourceStub);
            for (const QPoint& sink : net.sinks) {
                for (int k = 0; k <= kSinkStub; ++k)
                    router.reserve(sink - QPoint(k * kGrid, 0), id, k < kSinkStub);
            }
        }
        for (int id = 0; id < layout.nets.size(); ++id) {
            Net& net = layout.nets[id];
            if (!router.route(id, net.source, net.sinks, candidate.cost))
                return std::nullopt;
        }
        for (int id = 0; id < layout.nets.size(); ++id) {
            layout.nets[id].segments = router.segmentsOf(id);
            layout.dots.append(router.dotsOf(id));
        }
        return candidate;
    }

    const Circuit& m_circuit;
    Level m_level;
    GateShapes m_shapes;
    Scale m_scale;
    QFontMetricsF m_metrics;
    QHash<QString, int> m_depth;
    int m_maxDepth = 0;
    std::vector<QStringList> m_columns;
    QList<int> m_columnX;
    int m_inputX = 0;
    int m_outputX = 0;
    double m_outputLabelLeft = 0;
};

} // namespace

double minHeightShare(Level level)
{
    return level == Level::Easy ? 0.60 : 0.75;
}

std::optional<CircuitLayout> layoutCircuit(const Circuit& circuit, Level level, GateShapes shapes,
                                           const QFont& font, QString* error)
{
    std::optional<CircuitLayout> fallback;
    int tried = 0;
    for (const Scale& scale : kScales) {
        Planner::Result result = Planner(circuit, level, shapes, font, scale).run();
        tried += result.tried;
        if (result.legible)
            return result.legible;
        if (result.any)
            fallback = std::move(result.any);
    }
    if (!fallback && error)
        *error = QStringLiteral(
                     "none of the %1 placements tried fits the picture with every wire routed")
                     .arg(tried);
    return fallback;
}
