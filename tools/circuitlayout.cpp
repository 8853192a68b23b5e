#include "tools/circuitlayout.h"

#include "tools/circuitrouter.h"

#include <QFontMetricsF>
#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <queue>
#include <vector>

namespace {

using circuitrouting::kGrid;
using circuitrouting::RouteCost;
using circuitrouting::Router;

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

    // Where a gate's box stands: centred on its sources, and moved onto a source a step or two
    // away from its pin, which then gets a straight wire instead of a small jog.
    int gateTop(const Gate& gate, const Placement& placement) const
    {
        const int snapReach = m_scale.pinPitch / 2;
        const int pins = static_cast<int>(gate.inputs.size());
        const int height = gateHeight(m_scale, pins);
        double sum = 0;
        for (const QString& input : gate.inputs)
            sum += sourceY(input, placement);
        const double centre = sum / static_cast<double>(pins);
        int top = snap(centre - height / 2.0);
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
        return top;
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

        for (int c = 0; c < m_maxDepth; ++c) {
            const QStringList& column = orders[static_cast<size_t>(c)];
            QList<int> tops;
            QList<int> heights;
            for (const QString& name : column) {
                const Gate& gate = m_circuit.gate(name);
                tops.append(gateTop(gate, placement));
                heights.append(gateHeight(m_scale, static_cast<int>(gate.inputs.size())));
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

    // A gate's box, pins and symbol where the placement puts it; its pins become the sinks of
    // their sources, each taken by the source nearest in height, so wires into one gate do not
    // cross on the way in.
    PlacedGate placeGate(const Gate& gate, const Placement& placement, CircuitLayout& layout,
                         QHash<QString, QPoint>& sourcePoint,
                         QHash<QString, QList<QPoint>>& sinksOf) const
    {
        const int footprint = footprintWidth(m_scale);
        PlacedGate placed;
        placed.name = gate.name;
        placed.kind = gate.kind;
        placed.depth = m_depth.value(gate.name);
        placed.body = placement.bodies.value(gate.name);
        placed.footprint =
            QRect(placed.body.left(), placed.body.top(), footprint, placed.body.height());
        placed.output =
            QPoint(placed.body.left() + footprint, placed.body.top() + placed.body.height() / 2);
        sourcePoint.insert(gate.name, placed.output);
        const int inputs = static_cast<int>(gate.inputs.size());
        for (int k = 0; k < inputs; ++k) {
            const int y = placed.body.top() + pinOffset(m_scale, inputs, k);
            placed.pins.append(QPoint(placed.body.left(), y));
        }
        QStringList bySource = gate.inputs;
        std::stable_sort(bySource.begin(), bySource.end(), [&](const QString& a, const QString& b) {
            return sourceY(a, placement) < sourceY(b, placement);
        });
        for (int k = 0; k < inputs; ++k)
            sinksOf[bySource.at(k)].append(placed.pins.at(k));
        if (m_shapes == GateShapes::Gost) {
            const QString symbol = symbolOf(gate.kind);
            const QRectF tight = m_metrics.tightBoundingRect(symbol);
            const double centreY = inputs == 1 ? placed.body.top() + placed.body.height() / 2.0
                                               : placed.body.top() + 4 + tight.height() / 2;
            layout.texts.append(
                placeText(symbol, TextRole::Symbol, m_metrics,
                          placed.body.left() + (m_scale.bodyWidth - tight.width()) / 2, centreY));
        }
        return placed;
    }

    // The nets in order of their source from left to right, top to bottom, each with its sinks
    // nearest first.
    QList<Net> netsOf(const Placement& placement, const QHash<QString, QPoint>& sourcePoint,
                      const QHash<QString, QList<QPoint>>& sinksOf) const
    {
        QList<Net> nets;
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
            nets.append(net);
        }
        return nets;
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

        QHash<QString, QList<QPoint>> sinksOf;
        for (const Gate& gate : m_circuit.gates)
            layout.gates.append(placeGate(gate, placement, layout, sourcePoint, sinksOf));
        for (const QString& output : outputNames(m_level))
            sinksOf[output].append(QPoint(m_outputX, placement.outputY.value(output)));

        // Everything that is not a wire keeps wires out.
        for (const PlacedGate& gate : layout.gates)
            router.blockRect(QRectF(gate.footprint).adjusted(-0.5, -0.5, 0.5, 0.5));
        for (const PlacedText& text : layout.texts) {
            if (text.role != TextRole::Symbol)
                router.blockRect(text.ink.adjusted(-2, -2, 2, 2));
        }

        layout.nets = netsOf(placement, sourcePoint, sinksOf);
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
