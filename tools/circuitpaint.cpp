#include "tools/circuitlayout.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

// Drawing a laid-out circuit. Straight lines are drawn without antialiasing so that wires and
// boxes stay one crisp pixel wide; curves, circles and text are smoothed.

namespace {

// A one-pixel line at whole coordinates fills the pixels right of and below them; smoothed
// shapes move by half a pixel to sit on the same pixels.
const QPointF kPixelCentre(0.5, 0.5);

void drawBubble(QPainter& painter, QPointF centre, double radius)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::white);
    painter.drawEllipse(centre + kPixelCentre, radius, radius);
    painter.setBrush(Qt::NoBrush);
    painter.setRenderHint(QPainter::Antialiasing, false);
}

// The output end of a gate: the inversion circle between the body and the pin, or a short
// stub up to the pin.
void drawOutput(QPainter& painter, const PlacedGate& gate, double bodyEnd)
{
    const double y = gate.output.y();
    if (isInverting(gate.kind)) {
        // The circle's outline fills the room from the body to the pin.
        const double radius = (gate.output.x() - bodyEnd) / 2.0;
        drawBubble(painter, QPointF(bodyEnd + radius, y), radius - 0.5);
    } else {
        painter.drawLine(QLineF(bodyEnd, y, gate.output.x(), y));
    }
}

void drawGostGate(QPainter& painter, const PlacedGate& gate)
{
    painter.drawRect(gate.body);
    drawOutput(painter, gate, gate.body.left() + gate.body.width());
}

void drawAnsiGate(QPainter& painter, const PlacedGate& gate)
{
    const QRectF b(gate.body);
    const double left = b.left();
    const double top = b.top();
    const double bottom = b.top() + b.height();
    const double right = b.left() + b.width();
    const double mid = gate.output.y();
    QPainterPath path;

    switch (gate.kind) {
    case GateKind::Not:
        path.moveTo(left, top);
        path.lineTo(right, mid);
        path.lineTo(left, bottom);
        path.closeSubpath();
        break;
    case GateKind::And:
    case GateKind::Nand: {
        const double r = b.height() / 2.0;
        path.moveTo(left, top);
        path.lineTo(right - r, top);
        path.arcTo(QRectF(right - 2 * r, top, 2 * r, 2 * r), 90, -180);
        path.lineTo(left, bottom);
        path.closeSubpath();
        break;
    }
    case GateKind::Or:
    case GateKind::Nor:
    case GateKind::Xor: {
        const double back = gate.kind == GateKind::Xor ? left + 4 : left;
        path.moveTo(back, top);
        path.cubicTo(back + 10, top, right - 6, top + 2, right, mid);
        path.cubicTo(right - 6, bottom - 2, back + 10, bottom, back, bottom);
        path.quadTo(back + 8, mid, back, top);
        if (gate.kind == GateKind::Xor) {
            QPainterPath extra;
            extra.moveTo(left, top);
            extra.quadTo(left + 8, mid, left, bottom);
            extra.translate(kPixelCentre);
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.drawPath(extra);
            painter.setRenderHint(QPainter::Antialiasing, false);
        }
        // The inputs reach into the hollow back of the shape (of XOR: its outer curve).
        for (const QPoint& pin : gate.pins) {
            const double t = (pin.y() - top) / b.height();
            const double depth = 2 * t * (1 - t) * 8; // the back curve at this height
            painter.drawLine(QLineF(left, pin.y(), left + depth, pin.y()));
        }
        break;
    }
    }
    path.translate(kPixelCentre);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.drawPath(path);
    painter.setRenderHint(QPainter::Antialiasing, false);
    drawOutput(painter, gate, right);
}

} // namespace

namespace {

QPointF bubbleCentre(const PlacedGate& gate)
{
    const double radius = (gate.footprint.width() - gate.body.width()) / 2.0;
    return QPointF(gate.output.x() - radius, gate.output.y()) + kPixelCentre;
}

} // namespace

void paintLayout(const CircuitLayout& layout, const QFont& font, QPainter& painter, int scale)
{
    painter.save();
    painter.fillRect(QRect(0, 0, kPictureWidth * scale, kPictureHeight * scale), Qt::white);
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);

    for (const Net& net : layout.nets) {
        for (const QLine& segment : net.segments)
            painter.drawLine(segment);
    }
    for (const PlacedGate& gate : layout.gates) {
        if (layout.shapes == GateShapes::Gost)
            drawGostGate(painter, gate);
        else
            drawAnsiGate(painter, gate);
    }

    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::black);
    for (const QPoint& dot : layout.dots)
        painter.drawEllipse(QPointF(dot) + kPixelCentre, kDotDiameter / 2.0, kDotDiameter / 2.0);
    painter.setBrush(Qt::NoBrush);

    QFont sized = font;
    sized.setPixelSize(layout.fontPixels);
    painter.setFont(sized);
    for (const PlacedText& text : layout.texts)
        painter.drawText(text.origin, text.text);
    painter.restore();
}

QStringList checkPainted(const CircuitLayout& layout, const QImage& image, int scale)
{
    QStringList problems;
    const auto valueAt = [&](QPointF p) {
        return qGray(image.pixel(static_cast<int>(p.x() * scale), static_cast<int>(p.y() * scale)));
    };
    for (const PlacedGate& gate : layout.gates) {
        if (isInverting(gate.kind) && valueAt(bubbleCentre(gate)) < 224)
            problems.append(
                QStringLiteral("the inversion circle of gate %1 is not hollow").arg(gate.name));
    }
    for (const QPoint& dot : layout.dots) {
        if (valueAt(QPointF(dot) + kPixelCentre) > 32)
            problems.append(QStringLiteral("the junction dot at (%1, %2) is not filled")
                                .arg(dot.x())
                                .arg(dot.y()));
    }
    return problems;
}

double inkDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return 1.0;
    const QImage greyA = a.convertToFormat(QImage::Format_Grayscale8);
    const QImage greyB = b.convertToFormat(QImage::Format_Grayscale8);
    qint64 differing = 0;
    for (int y = 0; y < greyA.height(); ++y) {
        const uchar* rowA = greyA.constScanLine(y);
        const uchar* rowB = greyB.constScanLine(y);
        for (int x = 0; x < greyA.width(); ++x)
            differing += (rowA[x] < 128) != (rowB[x] < 128) ? 1 : 0;
    }
    return static_cast<double>(differing) / (static_cast<double>(greyA.width()) * greyA.height());
}
