#include "tensorwindow/stereonetview.h"

#include "model/corvale.h"
#include "model/parallel.h"
#include "mohr/diagramstate.h"
#include "mohr/stressonplane.h"
#include "mohr/surface.h"
#include "ui/failurereport.h"
#include "ui/mainwindowlink.h"
#include "ui/menubar.h"
#include "ui/services.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace Corvale {

namespace {

// The selected flag of each plane the net draws (element i − 1 for plane
// i), as stereonetPlaneFingerprint gives them.
void readPlaneSelection(std::vector<unsigned char>& selected)
{
    const std::int64_t last =
        std::max<std::int64_t>(0, std::min<std::int64_t>(nPlanes, static_cast<std::int64_t>(plane.size()) - 1));
    selected.assign(static_cast<std::size_t>(last), 0);
    parallelChunks(last, 65536, 0, [&](std::int64_t first, std::int64_t end) {
        for (std::int64_t i = first; i <= end; ++i)
            selected[static_cast<std::size_t>(i - 1)] = plane[static_cast<std::size_t>(i)].selected ? 1 : 0;
    });
}

}  // namespace

StereonetInputs stereonetInputsFromMenus()
{
    StereonetInputs in;
    if (MainMenuBar* bar = MainMenuBar::existing()) {
        in.principalStresses = bar->checked(QStringLiteral("StereonetPrincipalStresses"));
        in.planes = bar->checked(QStringLiteral("StereonetPlanes"));
        in.poles = bar->checked(QStringLiteral("StereonetPoles"));
        in.tmaxOnPlane = bar->checked(QStringLiteral("StereonetTmaxonplane"));
        in.tractions = bar->checked(QStringLiteral("StereonetTractions"));
    }
    if (MohrDiagramState* s = mainWindow().diagramState()) in.highlightPlane = s->fmt.highlightPlane;
    return in;
}

StereonetView::StereonetView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Canvas1"));
    setFocusPolicy(Qt::StrongFocus);  // takes the focus; Tab passes it on
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCanvasWidget(Canvas::Stereonet, this);
}

StereonetView::~StereonetView()
{
    if (services().canvasWidgets[static_cast<int>(Canvas::Stereonet)].data() == this)
        setCanvasWidget(Canvas::Stereonet, nullptr);
}

StereonetInputs StereonetView::currentInputs() const
{
    StereonetInputs in = inputs ? inputs() : stereonetInputsFromMenus();
    in.canvasWidth = width();
    in.canvasHeight = height();
    return in;
}

StereonetGeometry StereonetView::netGeometry() const { return canvasGeometry(width(), height()); }

QString StereonetView::readoutText() const { return stereonetReadout(netGeometry(), pointer_).text; }

void StereonetView::paintTo(Surface& g) const
{
    const StereonetGeometry geo = netGeometry();
    drawStereonet(g, geo, currentInputs(), StereonetTarget::Screen);
    drawStereonetReadout(g, stereonetReadout(geo, pointer_), height());
}

bool StereonetView::NetKey::operator==(const NetKey& o) const
{
    return width == o.width && height == o.height && dpr == o.dpr && windowWidth == o.windowWidth &&
           windowHeight == o.windowHeight && calculated == o.calculated && planeCount == o.planeCount &&
           tableRows == o.tableRows && rowCount == o.rowCount && planes == o.planes && switches == o.switches &&
           std::equal(std::begin(axes), std::end(axes), std::begin(o.axes)) && requests == o.requests &&
           selectionRequests == o.selectionRequests;
}

bool StereonetView::NetKey::sameInputs(const NetKey& o) const
{
    NetKey k = o;
    k.requests = requests;
    k.selectionRequests = selectionRequests;
    return *this == k;
}

StereonetView::NetKey StereonetView::netKey(const StereonetInputs& in, qreal dpr) const
{
    NetKey k;
    k.width = in.canvasWidth;
    k.height = in.canvasHeight;
    k.dpr = dpr;
    k.windowWidth = in.windowWidth;
    k.windowHeight = in.windowHeight;
    k.calculated = tensorCalculated;
    k.planeCount = nPlanes;
    k.tableRows = in.tableStrikeDip ? in.tableRows : -1;
    k.rowCount = static_cast<std::int64_t>(in.planeRows.size());
    k.planes = plane.data();
    k.switches = unsigned(in.principalStresses) | unsigned(in.planes) << 1 | unsigned(in.poles) << 2 |
                 unsigned(in.tmaxOnPlane) << 3 | unsigned(in.tractions) << 4 | unsigned(in.highlightPlane) << 5;
    for (int a = 1; a <= 3; ++a) {
        k.axes[2 * a - 2] = sig[a].axisTrd;
        k.axes[2 * a - 1] = sig[a].axisPlg;
    }
    k.requests = redrawCount(Canvas::Stereonet) - ownRequests_;
    k.selectionRequests = selectionRedrawCount(Canvas::Stereonet);
    return k;
}

void StereonetView::paintEvent(QPaintEvent*)
{
    if (paintFailures_.run([this] { paintPicture(); })) return;
    // A net drawn in part is no picture to patch or show again.
    netValid_ = false;
    QPainter(this).fillRect(rect(), Qt::white);
}

void StereonetView::paintPicture()
{
    // Drawn into an image of the canvas's pixels first: there the surface
    // writes the great circles straight into the pixels. The read-out lies
    // over everything else: while only the pointer moves (no other redraw
    // request, nothing else the key holds changed), the net's last picture
    // is kept and the read-out drawn over a copy of it.
    const qreal dpr = devicePixelRatioF();
    const QSize pixels(qMax(1, qRound(width() * dpr)), qMax(1, qRound(height() * dpr)));
    const StereonetInputs in = currentInputs();
    const NetKey key = netKey(in, dpr);
    const bool reuse = netValid_ && key == netKey_ && net_.size() == pixels;
    const StereonetGeometry geo = netGeometry();
    if (!reuse) {
        // A change of selection alone (a row click, a plane picked in the
        // main window) draws again only the pixels of the halos it turns on
        // or off; anything else draws the whole net.
        std::vector<unsigned char> selected;
        const bool sameInputs = netValid_ && net_.size() == pixels && key.sameInputs(netKey_);
        // Every request since the last picture announced a change of
        // selection alone, and no plane's stresses were resolved since (a
        // click resolves them when they are out of date): the planes show
        // what they showed, and only their selected flags are read.
        const bool selectionOnly = sameInputs && key.requests - netKey_.requests ==
                                                     key.selectionRequests - netKey_.selectionRequests &&
                                   planeResolutionCount() == netResolutions_;
        std::uint64_t fingerprint = netFingerprint_;
        if (selectionOnly)
            readPlaneSelection(selected);
        else
            fingerprint = stereonetPlaneFingerprint(in, &selected);
        const bool patched = sameInputs && patchNet(in, geo, fingerprint, selected);
        if (!patched) {
            if (net_.size() != pixels) net_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            net_.setDevicePixelRatio(dpr);
            QPainter ip(&net_);
            PainterSurface g(ip);
            drawStereonet(g, geo, in, StereonetTarget::Screen);
            g.flush();
        } else {
            ++netPatches_;
        }
        netKey_ = key;
        netValid_ = true;
        netFingerprint_ = fingerprint;
        netSelected_ = std::move(selected);
        netResolutions_ = planeResolutionCount();
        ++netPaints_;
    }
    if (buffer_.size() != pixels) buffer_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    buffer_.setDevicePixelRatio(dpr);
    std::memcpy(buffer_.bits(), net_.constBits(), static_cast<std::size_t>(net_.sizeInBytes()));
    {
        QPainter ip(&buffer_);
        PainterSurface g(ip);
        // The surface's state after the net: black, a 1-pixel pen.
        g.setColor(0x000000);
        g.setPenWidth(1);
        drawStereonetReadout(g, stereonetReadout(geo, pointer_), height());
        g.flush();
    }
    QPainter p(this);
    p.drawImage(QPointF(0, 0), buffer_);
}

bool StereonetView::patchNet(const StereonetInputs& in, const StereonetGeometry& geo, std::uint64_t fingerprint,
                             const std::vector<unsigned char>& selected)
{
    if (fingerprint != netFingerprint_ || selected.size() != netSelected_.size()) return false;
    if (net_.devicePixelRatio() != 1) return false;
    // Beyond this many planes whose selection changed (a Select All) the
    // whole net is drawn again.
    constexpr std::size_t kMostChanged = 64;
    std::vector<std::int64_t> changed;
    for (std::size_t k = 0; k < selected.size(); ++k) {
        if (selected[k] == netSelected_[k]) continue;
        if (changed.size() == kMostChanged) return false;
        changed.push_back(static_cast<std::int64_t>(k) + 1);
    }
    if (changed.empty()) return true;
    if (base_.size() != net_.size()) {
        base_ = QImage(net_.size(), QImage::Format_ARGB32_Premultiplied);
        QPainter ip(&base_);
        PainterSurface g(ip);
        drawStereonetBase(g, geo, in);
        g.flush();
    }
    return drawStereonetPatch(net_, base_, scratch_, geo, in, changed);
}

void StereonetView::pointerMoved(const QPointF& at)
{
    pointer_.xNow = std::floor(at.x());
    pointer_.yNow = std::floor(at.y());
    ++ownRequests_;
    requestRedraw(Canvas::Stereonet);
}

void StereonetView::mousePressEvent(QMouseEvent* e)
{
    pointer_.xDown = std::floor(e->position().x());
    pointer_.yDown = std::floor(e->position().y());
    pressed_ = true;
    e->accept();
}

void StereonetView::mouseMoveEvent(QMouseEvent* e)
{
    if (e->buttons() != Qt::NoButton) {
        if (!pressed_) return;
        pointer_.draggingMouse = true;
    }
    pointerMoved(e->position());
}

void StereonetView::mouseReleaseEvent(QMouseEvent*)
{
    if (!pressed_) return;
    pressed_ = false;
    // The arc and the angle stay on the canvas until the pointer moves.
    setFocus(Qt::MouseFocusReason);
    hasFocus_ = true;
    pointer_.draggingMouse = false;
}

void StereonetView::enterEvent(QEnterEvent*) { setCursor(crossCursor()); }

void StereonetView::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    hasFocus_ = true;
}

void StereonetView::focusOutEvent(QFocusEvent* e)
{
    QWidget::focusOutEvent(e);
    // The menu bar, a pop-up or another window taking the focus is not the
    // user leaving the canvas: Edit > Copy chosen from the menu still copies.
    const Qt::FocusReason r = e->reason();
    if (r == Qt::MenuBarFocusReason || r == Qt::PopupFocusReason || r == Qt::ActiveWindowFocusReason) return;
    hasFocus_ = false;
}

}  // namespace Corvale
