// The stereonet canvas's pictures for the tests that compare them: what the
// canvas shows, the whole canvas drawn afresh by the one stereonet drawing
// (onto any surface, or into an image), and where two pictures differ.
#pragma once

#include "render/surface.h"
#include "support/replay.h"
#include "tensorwindow/stereonetview.h"

#include <QImage>
#include <QPainter>
#include <QString>

namespace netpictures {

// Paints what the canvas shows (net and read-out) onto a surface, as its
// paint does, from the model as it is.
inline void paintView(const Corvale::StereonetView& v, Corvale::Surface& g)
{
    const Corvale::StereonetGeometry geo = v.netGeometry();
    Corvale::drawStereonet(g, geo, v.currentInputs(), Corvale::StereonetTarget::Screen);
    Corvale::drawStereonetReadout(g, Corvale::stereonetReadout(geo, v.pointer()), v.height());
}

// What a canvas shows, as 32-bit colours.
inline QImage shownBy(Corvale::StereonetView* v) { return v->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// The whole canvas drawn afresh, on this thread, from the model as it is.
inline QImage drawnAfresh(const Corvale::StereonetView* v)
{
    QImage img(v->size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        Corvale::PainterSurface g(p);
        paintView(*v, g);
        g.flush();
    }
    return img.convertToFormat(QImage::Format_RGB32);
}

// How many pixels differ and the first of them, for a failure message;
// empty when the pictures are the same.
using replay::firstDifference;

}  // namespace netpictures
