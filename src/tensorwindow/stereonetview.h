// The stereonet canvas of the tensor window. It paints the net through the
// one stereonet drawing, reads out the trend and plunge under the pointer,
// measures the angle between two lines while the mouse is dragged from one
// to the other, and keeps track of the keyboard focus (Edit > Copy copies
// the stereonet only while the canvas has it).
//
// The view registers itself as the Stereonet canvas of the redraw requests
// when it is made. What the drawing reads of the tensor window (its plane
// table, sizes) comes through `inputs`, which the tensor window sets; until
// then the view reads the menus and the main window's plot style and
// draws no planes.
//
// The net of many planes is drawn on other threads, from a copy of what
// the drawing reads of the model, while the canvas goes on showing the last
// picture: typing never waits for it. A change that makes the picture on
// its way stale gives it up, and the next paint begins another; the
// picture, once shown, is the one a drawing on this thread gives. What the
// event loop starts for the canvas (its paints, the posted start of a
// drawing) runs under the canvas's PaintFailures: a failure (memory run
// out) is reported once; a picture that failed beside this thread leaves
// the net without planes until a change asks for it again. How many
// planes are many, and a hook as each such drawing begins, are the tests'
// knobs TestKnobs::backgroundPlanes and beforeBackgroundDraw.
#pragma once

#include "model/bigmemory.h"
#include "tensor/stereonetgeometry.h"
#include "tensorwindow/stereonet.h"
#include "ui/failurereport.h"
#include "ui/services.h"

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace Corvale {

// The check marks of the Plot menu (the five Stereonet items and the
// "Stress on a Plane" items of planes 1..nPlanes) and the main window's
// highlight flag; no plane rows, the canvas and window sizes at their
// defaults.
StereonetInputs stereonetInputsFromMenus();

class StereonetView : public QWidget, public BackgroundCanvas {
    Q_OBJECT
public:
    explicit StereonetView(QWidget* parent = nullptr);
    ~StereonetView() override;

    // What the drawing reads; the tensor window fills in its plane table and
    // its own size. Without it: stereonetInputsFromMenus() with this
    // canvas's size.
    std::function<StereonetInputs()> inputs;

    // The inputs of the next paint, with the canvas's own size filled in.
    StereonetInputs currentInputs() const;
    // The net of this canvas's size: the geometry the screen shows, which
    // Copy puts on its page.
    StereonetGeometry netGeometry() const;

    const StereonetPointer& pointer() const { return pointer_; }
    // The canvas has the keyboard focus (set by a release and by gaining
    // the focus, cleared by losing it).
    bool stereonetHasFocus() const { return hasFocus_; }
    // The read-out the canvas shows now ("T&P= …", "angle= …" or empty).
    QString readoutText() const;

    // How many times the canvas has drawn the net and its planes; a repaint
    // for the pointer alone (hover, drag) reuses the last picture of the net
    // and draws only the read-out over it.
    int netPaintCount() const { return netPaints_; }
    // Of those, the times only the selection of some planes had changed
    // and the canvas drew again just the pixels their halos cover (none
    // when no halo is shown).
    int netPatchCount() const { return netPatches_; }

    // A picture of the net is being drawn on other threads; the canvas
    // shows the last one meanwhile.
    bool netPending() const { return job_ != nullptr; }
    // How many pictures begun on other threads were given up unfinished
    // because what they were to show changed meanwhile.
    int netDrawsGivenUp() const { return givenUp_; }

    void redrawRequested(RedrawKind kind) override;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void pointerMoved(const QPointF& at);
    // The net and the read-out, as paintEvent shows them when nothing fails.
    void paintPicture();
    class Drawer;
    struct Job;

    // What the picture of the net depends on, besides the planes: every
    // other change to them (strike, dip, selection, check marks of planes)
    // comes with a redraw request, counted here without the canvas's own.
    struct NetKey {
        int width = 0, height = 0;
        qreal dpr = 0;
        int windowWidth = 0, windowHeight = 0;
        bool calculated = false;
        std::int64_t planeCount = 0, tableRows = 0, rowCount = 0;
        const void* planes = nullptr;
        unsigned switches = 0;
        double axes[6] = {};
        int requests = 0;
        int selectionRequests = 0;  // of those, the ones for a change of selection alone
        bool operator==(const NetKey& o) const;
        // Equal but for the redraw requests.
        bool sameInputs(const NetKey& o) const;
    };
    NetKey netKey(const StereonetInputs& in, qreal dpr) const;
    // Brings net_ up to what the inputs give: a patch, a whole drawing, or
    // a job for another thread when the planes are many.
    void updateNet(const StereonetInputs& in, const NetKey& key, const StereonetGeometry& geo, const QSize& pixels,
                   qreal dpr);
    // Takes the copy of the model for the job asked for and hands it to
    // the drawing thread.
    void startJob();
    // The job could not be started: given up, and drawn again when asked for.
    void startFailed();
    // The picture of these inputs could not be drawn beside this thread
    // (its start or its drawing failed): no paint asks for it again until
    // a change does, so a failure is not drawn and reported again at each
    // paint. (A paint that fails on this thread asks for nothing: the
    // next paint draws the net again.)
    void markFailed(const NetKey& key, const QSize& pixels);
    // The picture on its way still shows what the canvas is to show.
    bool jobStillWanted(const NetKey& key, const QSize& pixels) const;
    // Gives up the picture on its way, if any.
    void dropJob();
    // Takes the picture the drawing thread left with the drawer and hands
    // it on to jobDone (the drawing thread's queued call to it).
    Q_INVOKABLE void takeDrawnPicture();
    // A picture drawn on another thread, handed to this thread.
    void jobDone(const std::shared_ptr<Job>& job);
    // While the net shows no picture of this size: the last one scaled to
    // it over the net alone, or the net alone.
    void drawStandIn(QImage& to, const StereonetGeometry& geo, const StereonetInputs& in) const;
    // Lets go of what is kept between paints (see kept_).
    void releaseKept();
    // The wait cursor while a picture of many planes is on its way.
    void showBusy(bool busy);
    // Draws on net_ again only what a change of selection alters, when
    // that is all that changed since the last picture; false otherwise.
    bool patchNet(const StereonetInputs& in, const StereonetGeometry& geo, std::uint64_t fingerprint,
                  const std::vector<unsigned char>& selected);

    StereonetPointer pointer_;
    PaintFailures paintFailures_{QStringLiteral("The stereonet")};
    QImage buffer_;  // the canvas's pixels, painted before they are shown
    QImage net_;     // the canvas without the read-out, as last drawn
    NetKey netKey_;
    bool netValid_ = false;
    // What the planes showed in net_ besides their selection, and the
    // selection itself (element i − 1 for plane i).
    std::uint64_t netFingerprint_ = 0;
    std::vector<unsigned char> netSelected_;
    // The planes' resolutions (planeResolutionCount) when net_ was drawn.
    std::uint64_t netResolutions_ = 0;
    QImage base_;     // background and net alone, of net_'s size (null until needed)
    QImage scratch_;  // where a change of selection is drawn before its pixels go onto net_
    int ownRequests_ = 0;       // redraw requests the pointer made
    bool requesting_ = false;   // the pointer's request is being made
    std::shared_ptr<Job> job_;  // the picture on its way
    // The model copy of an earlier job that no drawing reads any more
    // (read on this thread alone), the next copy's memory.
    std::shared_ptr<StereonetModelCopy> copyRoom_;
    // What the drawings of this canvas keep between paints (on this thread
    // and the drawing thread alike): handed to each through its inputs.
    // Made when first needed, and anew after each release.
    mutable std::shared_ptr<StereonetPaintMemory> paintMemory_;
    // Lets the copy, the patch's images and the paint memory go when a step
    // needs the memory.
    KeptMemory kept_;
    std::unique_ptr<Drawer> drawer_;
    int givenUp_ = 0;
    bool busy_ = false;
    std::exception_ptr failure_;  // of the last drawing on the other thread
    // The inputs of the last picture that could not be drawn (failed_).
    bool failed_ = false;
    NetKey failedKey_;
    QSize failedPixels_;
    int netPaints_ = 0;
    int netPatches_ = 0;
    bool pressed_ = false;
    bool hasFocus_ = false;
};

}  // namespace Corvale
