// The plain drawing for the pixel comparisons: shapes a drawing asked for,
// recorded, drawn again one after another on a surface, and where two
// pictures differ.
#pragma once

#include "render/surface.h"

#include <QImage>
#include <QPainter>
#include <QString>

#include <functional>
#include <vector>

namespace replay {

// A recording that measures text as a painter on a 32-bit image does, so
// a label placed by its width lies where the paint puts it.
class MeasuringRecorder : public Corvale::RecordingSurface {
protected:
    double doTextWidth(const QString& text) override
    {
        QPainter p(&device_);
        Corvale::PainterSurface g(p);
        g.setFont(font().family, font().size, font().bold, font().italic);
        return g.textWidth(text);
    }

private:
    QImage device_{1, 1, QImage::Format_ARGB32_Premultiplied};
};

// Draws the recorded shapes in their order on g, each in the state it was
// recorded in. A stroked path that is a chain of lines (moves to its
// first point, then lines) goes as strokePolyline when `chains`, as the
// drawing asked for a great circle; an oval for which isDot holds as the
// dot it was asked for (the recording keeps a dot as its oval).
inline void drawInOrder(Corvale::Surface& g, const std::vector<Corvale::RecordingSurface::Op>& ops, bool chains,
                        const std::function<bool(const Corvale::RecordingSurface::Op&)>& isDot = {})
{
    using Op = Corvale::RecordingSurface::Op;
    std::vector<double> xy;
    for (const Op& op : ops) {
        g.setColor(op.color);
        g.setPenWidth(op.penWidth);
        g.setTransparency(op.transparency);
        g.setFont(op.font.family, op.font.size, op.font.bold, op.font.italic);
        const bool dot = isDot && isDot(op);
        switch (op.kind) {
        case Op::FillRect: g.fillRect(op.x1, op.y1, op.x2, op.y2); break;
        case Op::Line: g.drawLine(op.x1, op.y1, op.x2, op.y2); break;
        case Op::StrokePath: {
            xy.clear();
            bool chain = chains;
            for (const Corvale::PathOp& step : op.path.ops()) {
                chain = chain && step.kind == (xy.empty() ? Corvale::PathOp::MoveTo : Corvale::PathOp::LineTo);
                xy.push_back(step.x);
                xy.push_back(step.y);
            }
            if (chain && xy.size() >= 4)
                g.strokePolyline(xy.data(), xy.size() / 2);
            else
                g.strokePath(op.path);
            break;
        }
        case Op::FillPath: g.fillPath(op.path); break;
        case Op::StrokeOval:
            if (dot)
                g.strokeDot(op.x1, op.y1, op.x2);
            else
                g.strokeOval(op.x1, op.y1, op.x2, op.y2);
            break;
        case Op::FillOval:
            if (dot)
                g.fillDot(op.x1, op.y1, op.x2);
            else
                g.fillOval(op.x1, op.y1, op.x2, op.y2);
            break;
        case Op::Text: g.drawText(op.text, op.x1, op.y1); break;
        }
    }
    g.flush();
}

// How many pixels differ and the first of them, for a failure message;
// empty when the pictures are the same.
inline QString firstDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size()) return QStringLiteral("sizes differ");
    int count = 0;
    QString first;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y) && !count++)
                first = QStringLiteral("(%1, %2): %3 against %4")
                            .arg(x)
                            .arg(y)
                            .arg(a.pixel(x, y), 0, 16)
                            .arg(b.pixel(x, y), 0, 16);
    return count ? QStringLiteral("%1 pixels differ, first at %2").arg(count).arg(first) : QString();
}

}  // namespace replay
