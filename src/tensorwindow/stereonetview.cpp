#include "tensorwindow/stereonetview.h"

#include "model/corvale.h"
#include "model/parallel.h"
#include "model/testknobs.h"
#include "mohr/diagramstate.h"
#include "mohr/stressonplane.h"
#include "render/surface.h"
#include "ui/busycursor.h"
#include "ui/failurereport.h"
#include "ui/mainwindowlink.h"
#include "ui/menubar.h"
#include "ui/services.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <iterator>
#include <mutex>
#include <new>
#include <utility>

namespace Corvale {

namespace {

// From this many planes on the net is drawn on other threads: fewer are
// drawn in a few hundredths of a second, at once (tests set another number
// through TestKnobs::backgroundPlanes).
constexpr std::int64_t kBackgroundPlanes = 50000;
std::int64_t backgroundPlanes()
{
    const std::int64_t planes = testKnobs().backgroundPlanes;
    return planes < 0 ? kBackgroundPlanes : planes;
}

// Posted, behind the paints already asked for, to hand a job to the drawing
// thread: the paints of a keystroke (the main window's diagram) come first.
const QEvent::Type kStartJob = static_cast<QEvent::Type>(QEvent::registerEventType());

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

// An image of the canvas's pixels. One that cannot be made (a null image,
// or more bytes than the program can hold) throws std::bad_alloc: reported
// as memory run out, never drawn on nor asked for again at each paint.
QImage canvasImage(const QSize& pixels)
{
    const std::uint64_t bytes = std::uint64_t(4) * std::uint64_t(std::max(0, pixels.width())) *
                                std::uint64_t(std::max(0, pixels.height()));
    if (bytes > memoryTheProgramCanHold()) throw std::bad_alloc();
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) throw std::bad_alloc();
    return image;
}

}  // namespace

// A picture of the net to be drawn on another thread. The drawing thread
// takes `in` (with its model copy and paint memory) and `room` out of it,
// reads `geo`, `pixels`, `dpr`, `generation` and `cancelled` and writes
// `picture`; the GUI thread reads the picture once told it is done, and
// nothing of `in` once the job is handed on.
struct StereonetView::Job {
    NetKey key;      // what the paint that asked for it saw
    QSize pixels;
    // Set when it is handed to the drawing thread:
    bool handedOn = false;
    StereonetInputs in;  // with its model copy
    std::shared_ptr<StereonetModelCopy> room;  // that copy, to be made again later
    std::uint64_t generation = 0;              // the drawer's releases when the copy was made
    StereonetGeometry geo;
    qreal dpr = 1;
    std::uint64_t resolutions = 0;
    // What the planes show besides their selection, and their selection.
    std::uint64_t fingerprint = 0;
    std::vector<unsigned char> selected;
    std::atomic<bool> cancelled{false};
    // Written on the drawing thread: the picture, or what the drawing threw.
    QImage picture;
    std::exception_ptr failure;
};

// Draws the jobs beside the GUI thread (on the pool's thread for such
// work), one at a time, the last one handed on first: a job handed on while
// another waits takes its place. Each picture drawn and not cancelled goes
// to the view on the GUI thread.
//
// The model copy of a job goes back to the GUI thread only through the
// drawer's lock, once the drawing has read it for the last time (a drawing
// given up still reads the axes as it ends): the lock orders those reads
// before the writes of the next copy made in the same memory. A copy made
// before a release (generation) is not taken back: it goes with its job.
class StereonetView::Drawer {
public:
    explicit Drawer(StereonetView* view) : view_(view) {}
    ~Drawer()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        stop_ = true;
        if (next_) next_->cancelled = true;
        // The drawing under way ends before the view goes.
        ended_.wait(lock, [this] { return !running_; });
    }
    void draw(std::shared_ptr<Job> job)
    {
        std::shared_ptr<Job> replaced;  // never drawn: its copy is free again
        std::shared_ptr<StereonetModelCopy> dropped;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            replaced = std::move(next_);
            if (replaced) {
                replaced->in.modelCopy.reset();
                dropped = keepRoom(std::move(replaced->room), replaced->generation);
            }
            next_ = std::move(job);
            if (running_) return;  // the drawing under way takes it next
            running_ = true;
        }
        try {
            runBeside([this] { run(); });
        } catch (...) {
            const std::lock_guard<std::mutex> lock(mutex_);
            running_ = false;
            throw;
        }
    }

    // The picture drawn last and not yet taken by the view (a later one
    // takes its place), or none.
    std::shared_ptr<Job> takeDone()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return std::move(done_);
    }

    // The copy of an ended job, when one is kept (taken out of the drawer).
    std::shared_ptr<StereonetModelCopy> takeRoom()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return std::move(room_);
    }
    // How many releases there have been: the generation of a copy made now.
    std::uint64_t generation()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return generation_;
    }
    // Lets go of the copy kept; a copy of an earlier generation is not
    // taken back when its drawing ends.
    void release()
    {
        std::shared_ptr<StereonetModelCopy> dropped;
        const std::lock_guard<std::mutex> lock(mutex_);
        ++generation_;
        dropped = std::move(room_);
    }

private:
    // Keeps `room` for the next copy when it is of this generation; what
    // is no longer kept comes back, to be let go outside the lock. Under
    // mutex_.
    std::shared_ptr<StereonetModelCopy> keepRoom(std::shared_ptr<StereonetModelCopy> room, std::uint64_t generation)
    {
        if (!room || generation != generation_ || stop_) return room;
        std::swap(room, room_);
        return room;
    }

    void run()
    {
        for (;;) {
            std::shared_ptr<Job> job;
            StereonetInputs in;
            std::shared_ptr<StereonetModelCopy> room;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (stop_ || !next_) {
                    running_ = false;
                    ended_.notify_all();
                    return;
                }
                job = std::move(next_);
                in = std::move(job->in);
                room = std::move(job->room);
            }
            // What the drawing throws (memory run out) goes to the GUI
            // thread, where it comes out of the next paint.
            try {
                testKnobs().beforeBackgroundDraw();
                if (!job->cancelled) {
                    QImage picture = canvasImage(job->pixels);
                    picture.setDevicePixelRatio(job->dpr);
                    {
                        QPainter p(&picture);
                        PainterSurface g(p);
                        drawStereonet(g, job->geo, in, StereonetTarget::Screen);
                        g.flush();
                    }
                    job->picture = std::move(picture);
                }
                testKnobs().beforeCopyHandedBack();
            } catch (...) {
                job->failure = std::current_exception();
            }
            // Read for the last time: the copy goes back, and the paint
            // memory the drawing began with is let go.
            in = StereonetInputs();
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                room = keepRoom(std::move(room), job->generation);
            }
            room.reset();
            if (job->cancelled) continue;
            // The picture passes to the GUI thread through this lock; the
            // queued call that tells the view carries nothing. The view
            // lives until this drawing has ended: its queued call is
            // dropped if it goes first. A call that cannot be queued
            // (memory run out) leaves the picture on its way until the next
            // change gives it up.
            {
                std::lock_guard<std::mutex> lock(mutex_);
                done_ = std::move(job);
            }
            try {
                QMetaObject::invokeMethod(view_, "takeDrawnPicture", Qt::QueuedConnection);
            } catch (...) {
            }
        }
    }

    StereonetView* view_;
    std::mutex mutex_;
    std::condition_variable ended_;
    std::shared_ptr<Job> next_;
    std::shared_ptr<Job> done_;
    std::shared_ptr<StereonetModelCopy> room_;  // of a job whose drawing has ended
    std::uint64_t generation_ = 0;              // releases so far
    bool running_ = false;  // a run() is handed on or under way
    bool stop_ = false;
};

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

StereonetView::StereonetView(QWidget* parent)
    : QWidget(parent), kept_([this] { releaseKept(); })
{
    setObjectName(QStringLiteral("Canvas1"));
    setFocusPolicy(Qt::StrongFocus);  // takes the focus; Tab passes it on
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCanvasWidget(Canvas::Stereonet, this);
}

StereonetView::~StereonetView()
{
    dropJob();
    drawer_.reset();  // its thread ended
    showBusy(false);
    if (services().canvasWidgets[static_cast<int>(Canvas::Stereonet)].data() == this)
        setCanvasWidget(Canvas::Stereonet, nullptr);
}

StereonetInputs StereonetView::currentInputs() const
{
    StereonetInputs in = inputs ? inputs() : stereonetInputsFromMenus();
    in.canvasWidth = width();
    in.canvasHeight = height();
    // Made anew after a release (a drawing still on its way holds the
    // memory it began with).
    if (!paintMemory_) paintMemory_ = std::make_shared<StereonetPaintMemory>();
    in.memory = paintMemory_;
    return in;
}

StereonetGeometry StereonetView::netGeometry() const { return canvasGeometry(width(), height()); }

QString StereonetView::readoutText() const { return stereonetReadout(netGeometry(), pointer_).text; }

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
    paintWhite(*this);
}

void StereonetView::paintPicture()
{
    // A drawing on the other thread that failed fails this paint.
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    // Drawn into an image of the canvas's pixels first: there the surface
    // writes the great circles straight into the pixels. The read-out lies
    // over everything else: while only the pointer moves (no other redraw
    // request, nothing else the key holds changed), the net's last picture
    // is kept and the read-out drawn over a copy of it.
    const qreal dpr = devicePixelRatioF();
    const QSize pixels(qMax(1, qRound(width() * dpr)), qMax(1, qRound(height() * dpr)));
    const StereonetInputs in = currentInputs();
    const NetKey key = netKey(in, dpr);
    const StereonetGeometry geo = netGeometry();
    if (netValid_ && key == netKey_ && net_.size() == pixels)
        dropJob();  // the picture shown is the one asked for
    else if (failed_ && key == failedKey_ && pixels == failedPixels_)
        ;  // a picture that could not be drawn is drawn again when asked for, not at each paint
    else if (!(job_ && jobStillWanted(key, pixels)))
        updateNet(in, key, geo, pixels, dpr);
    showBusy(job_ && in.lastPlane() >= kBusyPlanes);

    if (buffer_.size() != pixels) buffer_ = canvasImage(pixels);
    buffer_.setDevicePixelRatio(dpr);
    if (netValid_ && net_.size() == pixels)
        std::memcpy(buffer_.bits(), net_.constBits(), static_cast<std::size_t>(net_.sizeInBytes()));
    else
        drawStandIn(buffer_, geo, in);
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

void StereonetView::updateNet(const StereonetInputs& in, const NetKey& key, const StereonetGeometry& geo,
                              const QSize& pixels, qreal dpr)
{
    dropJob();
    // A change of selection alone (a row click, a plane picked in the
    // main window) draws again only the pixels of the halos it turns on
    // or off; anything else draws the whole net.
    const bool sameInputs = netValid_ && net_.size() == pixels && key.sameInputs(netKey_);
    // Every request since the last picture announced a change of
    // selection alone, and no plane's stresses were resolved since (a
    // click resolves them when they are out of date): the planes show
    // what they showed, and only their selected flags are read.
    const bool selectionOnly = sameInputs &&
                               key.requests - netKey_.requests == key.selectionRequests - netKey_.selectionRequests &&
                               planeResolutionCount() == netResolutions_;
    auto shown = [&](std::uint64_t fingerprint, std::vector<unsigned char>& selected) {
        netKey_ = key;
        netValid_ = true;
        netFingerprint_ = fingerprint;
        netSelected_ = std::move(selected);
        netResolutions_ = planeResolutionCount();
        failed_ = false;
        ++netPaints_;
    };
    std::vector<unsigned char> selected;
    if (selectionOnly) {
        readPlaneSelection(selected);
        if (patchNet(in, geo, netFingerprint_, selected)) {
            ++netPatches_;
            shown(netFingerprint_, selected);
            return;
        }
    }
    // Many planes are drawn on another thread, from a copy of the model
    // taken once the paints asked for meanwhile (the main window's
    // diagram) are done.
    if (in.lastPlane() >= backgroundPlanes() && in.calculated() && in.hasPlaneRows()) {
        auto job = std::make_shared<Job>();
        job->key = key;
        job->pixels = pixels;
        QCoreApplication::postEvent(this, new QEvent(kStartJob), Qt::LowEventPriority);
        job_ = std::move(job);  // once its start is sure to come
        failed_ = false;
        return;
    }
    const std::uint64_t fingerprint = stereonetPlaneFingerprint(in, &selected);
    if (sameInputs && !selectionOnly && patchNet(in, geo, fingerprint, selected)) {
        ++netPatches_;
        shown(fingerprint, selected);
        return;
    }
    if (net_.size() != pixels) net_ = canvasImage(pixels);
    net_.setDevicePixelRatio(dpr);
    {
        QPainter ip(&net_);
        PainterSurface g(ip);
        drawStereonet(g, geo, in, StereonetTarget::Screen);
        g.flush();
    }
    shown(fingerprint, selected);
}

void StereonetView::startJob()
{
    // The inputs as they stand now: what the paint saw, or a later change,
    // which has made a new paint due that finds this job stale.
    const qreal dpr = devicePixelRatioF();
    Job& job = *job_;
    if (!drawer_) drawer_ = std::make_unique<Drawer>(this);
    // The copy is made again in the memory of an earlier one that no
    // drawing reads any more: one kept here, or one the drawing thread
    // handed back.
    job.generation = drawer_->generation();
    job.room = copyRoom_ ? std::move(copyRoom_) : drawer_->takeRoom();
    if (!job.room) job.room = std::make_shared<StereonetModelCopy>();
    job.in = currentInputs().withModelCopy(job.room);
    job.in.cancelled = &job.cancelled;
    job.geo = netGeometry();
    job.pixels = QSize(qMax(1, qRound(width() * dpr)), qMax(1, qRound(height() * dpr)));
    job.dpr = dpr;
    job.resolutions = planeResolutionCount();
    job.fingerprint = stereonetPlaneFingerprint(job.in, &job.selected);
    job.handedOn = true;
    // The planes show what the picture shown shows but for their selection
    // (a change announced as another): drawn here by their halos.
    const bool sameInputs = netValid_ && net_.size() == job.pixels && job.key.sameInputs(netKey_);
    if (sameInputs && patchNet(job.in, job.geo, job.fingerprint, job.selected)) {
        // Read on this thread alone: the copy serves the next job.
        job.in.modelCopy.reset();
        copyRoom_ = std::move(job.room);
        const std::shared_ptr<Job> done = std::move(job_);
        netKey_ = done->key;
        netFingerprint_ = done->fingerprint;
        netSelected_ = std::move(done->selected);
        netResolutions_ = done->resolutions;
        ++netPaints_;
        ++netPatches_;
        showBusy(false);
        update();
        return;
    }
    drawer_->draw(job_);
}

void StereonetView::startFailed()
{
    // Its copy, perhaps made in part, goes with it.
    markFailed(job_->key, job_->pixels);
    job_->cancelled = true;
    job_.reset();
    // The net shows no planes it was not asked for meanwhile.
    netValid_ = false;
    showBusy(false);
    update();
}

void StereonetView::markFailed(const NetKey& key, const QSize& pixels)
{
    failed_ = true;
    failedKey_ = key;
    failedPixels_ = pixels;
}

bool StereonetView::jobStillWanted(const NetKey& key, const QSize& pixels) const
{
    // Only the selection may have changed since its copy was taken: the
    // picture is patched once it is here.
    const Job& j = *job_;
    return !j.cancelled && j.pixels == pixels && key.sameInputs(j.key) &&
           key.requests - j.key.requests == key.selectionRequests - j.key.selectionRequests &&
           planeResolutionCount() == j.resolutions;
}

void StereonetView::dropJob()
{
    if (!job_) return;
    job_->cancelled = true;
    job_.reset();
    ++givenUp_;
}

bool StereonetView::event(QEvent* e)
{
    if (e->type() == kStartJob) {
        // What the start throws (memory run out taking the copy) is
        // reported as a paint's failure would be; the net is drawn again
        // when next asked for.
        if (job_ && !job_->handedOn && !paintFailures_.run([this] { startJob(); })) startFailed();
        return true;
    }
    return QWidget::event(e);
}

void StereonetView::takeDrawnPicture()
{
    // Called from the event loop (the drawing thread's queued call): what
    // taking the picture throws is reported, never let through Qt.
    runReporting([this] {
        if (!drawer_) return;
        if (const std::shared_ptr<Job> job = drawer_->takeDone()) jobDone(job);
    });
}

void StereonetView::jobDone(const std::shared_ptr<Job>& job)
{
    if (job != job_ || job->cancelled) return;
    job_.reset();
    if (job->failure) {
        markFailed(job->key, job->pixels);
        failure_ = job->failure;
        showBusy(false);
        update();
        return;
    }
    net_ = std::move(job->picture);
    netKey_ = job->key;
    netValid_ = true;
    netFingerprint_ = job->fingerprint;
    netSelected_ = std::move(job->selected);
    netResolutions_ = job->resolutions;
    failed_ = false;
    ++netPaints_;
    showBusy(false);
    update();
}

void StereonetView::redrawRequested(RedrawKind kind)
{
    // Any change but one of the selection makes the picture on its way
    // stale (a change of selection is patched into it once it is here):
    // it is given up at once, and the paint that follows begins another.
    if (kind != RedrawKind::Full || requesting_ || !job_) return;
    dropJob();
    showBusy(false);
}

void StereonetView::drawStandIn(QImage& to, const StereonetGeometry& geo, const StereonetInputs& in) const
{
    QPainter ip(&to);
    {
        PainterSurface g(ip);
        drawStereonetBase(g, geo, in);
        g.flush();
    }
    if (!netValid_ || net_.isNull()) return;
    // The last picture's net laid over this one's.
    const StereonetGeometry was = canvasGeometry(netKey_.width, netKey_.height);
    const double d = net_.devicePixelRatio();
    auto square = [](const StereonetGeometry& g, double scale) {
        return QRectF((g.cx() - g.radius - 10) * scale, (g.cy() - g.radius - 10) * scale, (2 * g.radius + 20) * scale,
                      (2 * g.radius + 20) * scale);
    };
    ip.setRenderHint(QPainter::SmoothPixmapTransform);
    ip.drawImage(square(geo, 1), net_, square(was, d));
}

void StereonetView::releaseKept()
{
    copyRoom_.reset();
    base_ = QImage();
    scratch_ = QImage();
    // A drawing still on its way keeps the memory it began with: what it
    // gives back as it ends goes with it, and its copy is not taken back.
    if (paintMemory_) paintMemory_->release();
    paintMemory_.reset();
    if (drawer_) drawer_->release();
    // A picture on its way holds a copy of its own: drawn again when next
    // painted.
    if (job_) {
        dropJob();
        showBusy(false);
        update();
    }
}

void StereonetView::showBusy(bool busy)
{
    if (busy == busy_ || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    busy_ = busy;
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QGuiApplication::restoreOverrideCursor();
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
        base_ = canvasImage(net_.size());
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
    requesting_ = true;
    requestRedraw(Canvas::Stereonet);
    requesting_ = false;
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
