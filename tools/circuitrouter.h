/*
 * Routes wires over a grid of nodes, one net after another, and turns the result into pixel
 * segments and dots. After construction the caller blocks rectangles, then reserves pin nodes,
 * calls route for each net and reads the wires back with segmentsOf and dotsOf. Arrays shared by
 * the nets record who owns a node, which ways its wire goes and who crosses it, so the order of
 * the nets can change the outcome. For each sink a cheapest-path search starts from the tree built
 * so far, and commitPath writes the winning path into those arrays.
 */
#pragma once

#include "tools/circuitlayout.h"

#include <QLine>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRectF>

#include <algorithm>
#include <limits>
#include <queue>
#include <vector>

// The wires of a circuit picture, for circuitlayout.cpp: the layout places the gates, then routes
// every net on the grid.
namespace circuitrouting {

// The layout's grid: wires and pins lie every kGrid pixels.
inline constexpr int kGrid = 4;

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
    // No search step goes left; the value names the side by which a step to the right enters a
    // node.
    Left = 3,
    // The arrival direction of a path that has not moved yet, where a branch starts on an existing
    // wire. The tables below have no entry for it, so it must not index them.
    None = 4
};
// One bit per direction, so a node's wire fits in one int: a horizontal stretch is 1 | 8 = 9, a
// vertical one 2 | 4 = 6, and three bits make a branch.
constexpr int kDirBit[4] = {1, 2, 4, 8};
constexpr int kDx[4] = {1, 0, 0, -1};
constexpr int kDy[4] = {0, -1, 1, 0};

inline Dir opposite(Dir d)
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

// Running totals: route adds to them and never resets them, so one object can collect several
// nets. The cost already contains the charge for the crossings.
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
        // Margin nodes start blocked, so no step can enter them unless reserve opens one.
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
        // Points on the rectangle's edge count as contained, so wires keep off the outline too.
        // This has to come before reserve, because a later rectangle over a reserved node would
        // block it again.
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
        // Integer division finds the node: pixel 10 would land on node 2, which lies at pixel 8,
        // so pins belong on multiples of kGrid. The position must lie inside the picture; it is
        // not checked here.
        const int n = index(pixel.x() / kGrid, pixel.y() / kGrid);
        m_blocked[n] = false;
        m_reservedFor[n] = net;
        // Once straight, a node stays straight whatever a later call passes, while the net is
        // replaced by that of the latest call.
        m_straight[n] = m_straight[n] || straight;
    }

    // Routes one net; false when a sink cannot be reached.
    bool route(int net, QPoint source, const QList<QPoint>& sinks, RouteCost& total)
    {
        // The tree, source and sinks are refilled per call, while the grid arrays keep the earlier
        // nets. Sinks are taken in the order given, and later ones branch off the stretches
        // already laid. On failure the finished stretches and their costs stay in place, so
        // another attempt needs a fresh Router.
        m_tree.clear();
        const int start = toNode(source);
        m_tree.push_back(start);
        m_owner[start] = net;
        m_sourceNode = start;
        m_sinkNodes.clear();
        // All sinks are known before the first search, so that the way to one does not lead
        // through another.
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
        // Scans the whole grid instead of following the tree, so a straight run stays one segment
        // through dots and crossings. Edges from columns 2, 3 and 4 of row 5 give one line from
        // (8, 20) to (20, 20).
        QList<QLine> segments;
        // Horizontal runs, then vertical runs, of the net's edges.
        for (int j = 0; j < kRows; ++j) {
            int runStart = -1;
            for (int i = 0; i < kCols; ++i) {
                // The last column has no edge to its right, which closes a run that is still open
                // there.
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
        // A crossed node holds just its owner's two bits, so a crossing gets no dot.
        for (int n = 0; n < kCols * kRows; ++n) {
            if (m_owner[n] == net && std::popcount(static_cast<unsigned>(m_dirs[n])) >= 3)
                dots.append(QPoint((n % kCols) * kGrid, (n / kCols) * kGrid));
        }
        return dots;
    }

private:
    static int index(int i, int j) { return j * kCols + i; }
    static int toNode(QPoint pixel) { return index(pixel.x() / kGrid, pixel.y() / kGrid); }
    // Plain arithmetic on node numbers: a step right from column 256 would land in column 0 of the
    // next row, so inside has to be asked first.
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
        // Both ends must agree on the edge. At a crossed node the bits are the owner's, so the
        // crosser's directions are derived from them: an owner running up and down means that the
        // crosser runs left and right.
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
        // Any net counts here, the one being routed included, and one end that reports the edge is
        // enough. The neighbour is not range-checked, so stepCost asks inside first.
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
        // The comparison is exact, so a wire's end, a bend such as Right with Up (3) and a branch
        // all fail.
        const int dirs = m_dirs[n];
        return dirs == (kDirBit[Left] | kDirBit[Right]) || dirs == (kDirBit[Up] | kDirBit[Down]);
    }

    bool isSinkOrSource(int n) const
    {
        return n == m_sourceNode ||
               std::find(m_sinkNodes.begin(), m_sinkNodes.end(), n) != m_sinkNodes.end();
    }

    // The direction of arrival is part of the state because it decides whether the next step is a
    // bend and which way a crossing must be left.
    struct State
    {
        int cost;
        int order;
        int node;
        Dir in;
        bool operator>(const State& other) const
        {
            // With std::greater the queue hands out the cheapest state first and, among equals,
            // the one pushed earliest, which makes the chosen path repeatable.
            return cost != other.cost ? cost > other.cost : order > other.order;
        }
    };

    // Charges on top of 1 per step: a crossing weighs as much as 40 further steps, so a moderate
    // detour wins over it.
    static constexpr int kBend = 3;
    static constexpr int kCross = 40;
    // Paid wherever a branch leaves the tree, so it raises the total without favouring one branch
    // point over another.
    static constexpr int kJoin = 2;

    // The cost of the search's state after a step from current in direction d; -1 where the
    // step is not allowed.
    int stepCost(int net, int target, const State& current, Dir d) const
    {
        const bool crossingHere = m_owner[current.node] >= 0 && m_owner[current.node] != net;
        if (current.in != None && d == opposite(current.in))
            return -1;
        if (crossingHere && d != current.in)
            return -1; // a crossing goes straight on
        // Here and for the node entered below, a straight node allows movement to the right only,
        // which keeps bends and branches off it.
        if (m_straight[current.node] && d != Right)
            return -1;
        if (!inside(current.node, d))
            return -1;
        const int m = step(current.node, d);
        if (m_straight[m] && d != Right)
            return -1;
        if (m_blocked[m] || edgeUsed(current.node, d))
            return -1;
        if (m_reservedFor[m] >= 0 && m_reservedFor[m] != net)
            return -1;
        // Pins of this net stay ends of the wire: a path may not pass through one on its way to
        // another.
        if (isSinkOrSource(m) && m != target)
            return -1;
        int cost = current.cost + 1;
        if (current.in != None && d != current.in)
            cost += kBend;
        if (m_owner[m] == net)
            return -1; // never back into its own tree
        if (m_owner[m] >= 0) {
            // Crossing another wire: only at right angles through a plain stretch.
            const bool otherHorizontal = m_dirs[m] == (kDirBit[Left] | kDirBit[Right]);
            const bool horizontal = d == Right;
            if (!straightThrough(m) || m_crosser[m] >= 0 || m_dot[m] ||
                otherHorizontal == horizontal || m == target || crossingHere)
                return -1;
            // Going right over a vertical wire that also owns the nodes above and below costs 1 +
            // 40 + 2 + 2 = 45, the last two from nearbyPenalty.
            cost += kCross;
        }
        return cost + nearbyPenalty(net, m, d);
    }

    bool routeSink(int net, int target, RouteCost& total)
    {
        constexpr int kInf = std::numeric_limits<int>::max();
        const int states = kCols * kRows * 5;
        std::vector<int> best(static_cast<size_t>(states), kInf);
        std::vector<int> parent(static_cast<size_t>(states), -1);
        std::priority_queue<State, std::vector<State>, std::greater<State>> open;
        int order = 0;
        const auto stateOf = [](int node, Dir in) { return node * 5 + in; };

        // All usable nodes of the tree start at once, so the search finds the cheapest branch
        // point by itself.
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
                // No branch at a sink, on a crossing, at a reserved node, or where three
                // directions are taken already and a fourth would make a four-way junction.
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
            // A cheaper way to this state was found after the entry was pushed, so the entry is
            // out of date.
            if (current.cost != best[static_cast<size_t>(s)])
                continue;
            // Each step costs at least 1, so the first accepted arrival is the cheapest. Arrivals
            // from above or below do not count, as a wire enters its pin from the left.
            if (current.node == target && current.in == Right) {
                reached = s;
                break;
            }
            for (const Dir d : {Right, Up, Down}) {
                const int cost = stepCost(net, target, current, d);
                if (cost < 0)
                    continue;
                const int m = step(current.node, d);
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
        commitPath(net, reached, parent, best[static_cast<size_t>(reached)], total);
        return true;
    }

    // Walks back from the state reached and makes the path the net's.
    void commitPath(int net, int reached, const std::vector<int>& parent, int cost,
                    RouteCost& total)
    {
        std::vector<int> path;
        for (int s = reached; s >= 0; s = parent[static_cast<size_t>(s)])
            path.push_back(s);
        std::reverse(path.begin(), path.end());
        total.cost += cost;
        for (size_t k = 1; k < path.size(); ++k) {
            // Undoes stateOf: state 1501 is node 300 entered with direction 1, Up.
            const int from = path[k - 1] / 5;
            const int to = path[k] / 5;
            const Dir d = static_cast<Dir>(path[k] % 5);
            mark(net, from, d);
            mark(net, to, opposite(d));
        }
        // Runs after all marks are set. Crossed nodes belong to another net, so they are counted
        // and kept out of the tree, where they could become branch points.
        for (size_t k = 1; k < path.size(); ++k) {
            const int node = path[k] / 5;
            if (m_crosser[node] == net)
                ++total.crossings;
            else
                m_tree.push_back(node);
        }
        // Only the first node was part of the tree before, so only there can a third direction
        // have appeared.
        const int joined = path.front() / 5;
        if (std::popcount(static_cast<unsigned>(m_dirs[joined])) >= 3)
            m_dot[joined] = true;
    }

    void mark(int net, int node, Dir d)
    {
        // A foreign owner keeps its node and its bits; this net is merely noted as the crosser.
        // There is room for one crosser, which stepCost ensures by refusing nodes already crossed.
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
        // A run right beside a foreign wire costs 3 a step instead of 1, and one beside a blocked
        // node costs 2.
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

    // The arrays up to m_straight are indexed by node number and last from net to net; -1 stands
    // for no net.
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

} // namespace circuitrouting
