#include "app/analysiscommands.h"

#include "ui/busycursor.h"
#include "ui/filetypes.h"
#include "ui/menubar.h"
#include "ui/planelistmodel.h"
#include "ui/services.h"
#include "ui/tensorlink.h"
#include "mainwindow/window1.h"
#include "tensorwindow/tensorwindow.h"
#include "files/analysisfile.h"
#include "files/planeimport.h"
#include "model/bigmemory.h"
#include "model/corvale.h"
#include "model/genstructure.h"
#include "model/numtext.h"
#include "model/parallel.h"
#include "model/savefile.h"
#include "mohr/stressonplane.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using Corvale::MainMenuBar;

namespace AnalysisCommands {

namespace {

QString fileName(const QString& path) { return QFileInfo(path).fileName(); }

void cannotRead(const QString& path, const QString& why)
{
    Corvale::prompter().message(QStringLiteral("The file \"%1\" could not be read: %2").arg(fileName(path), why));
}

// A file from this size on takes long enough to read and show that the
// wait cursor shows meanwhile.
constexpr qint64 kBusyFileBytes = qint64(8) << 20;

void busyForLargeFile(const QString& path)
{
    if (QFileInfo(path).size() >= kBusyFileBytes) Corvale::busyUntilIdle();
}

QString megabytes(std::uint64_t bytes)
{
    return QString::number(static_cast<double>(bytes) / (1024.0 * 1024.0), 'f', 0) + QStringLiteral(" MB");
}

// Reads `bytes` bytes of an open file from offset `from` on into `to`: the
// bytes read (fewer when the file ends sooner), or -1 with the reason in
// `failure`. A large read runs in pieces over the cores, each reading its
// own part of the file into its own part of the buffer, so that the copy
// and the first touch of a large buffer are shared out.
qint64 readRest(QFile& file, char* to, qint64 from, qint64 bytes, QString& failure)
{
#ifdef Q_OS_UNIX
    constexpr qint64 kPieceBytes = qint64(16) << 20;
    const int fd = file.handle();
    const qint64 pieces = std::min<qint64>({static_cast<qint64>(Corvale::coreCount()), 32, bytes / kPieceBytes});
    if (fd >= 0 && pieces >= 2) {
        struct Piece {
            qint64 got = 0;
            int error = 0;
        };
        std::vector<Piece> result(static_cast<std::size_t>(pieces));
        const qint64 each = (bytes + pieces - 1) / pieces;
        Corvale::parallelChunks(pieces, 1, static_cast<int>(pieces), [&](std::int64_t first, std::int64_t last) {
            for (std::int64_t k = first - 1; k < last; ++k) {
                Piece& r = result[static_cast<std::size_t>(k)];
                const qint64 begin = k * each, length = std::min(bytes, begin + each) - begin;
                while (r.got < length) {
                    const ssize_t n = ::pread(fd, to + begin + r.got, static_cast<std::size_t>(length - r.got),
                                              static_cast<off_t>(from + begin + r.got));
                    if (n < 0 && errno == EINTR) continue;
                    if (n < 0) r.error = errno;
                    if (n <= 0) break;
                    r.got += n;
                }
            }
        });
        // What was read without a gap: a file that shrank meanwhile ends at
        // its first short piece.
        qint64 got = 0;
        for (qint64 k = 0; k < pieces; ++k) {
            const Piece& r = result[static_cast<std::size_t>(k)];
            if (r.error != 0) {
                failure = QString::fromLocal8Bit(std::strerror(r.error));
                return -1;
            }
            got += r.got;
            if (r.got < std::min(bytes, (k + 1) * each) - k * each) break;
        }
        return got;
    }
#endif
    Q_UNUSED(from);
    Q_UNUSED(failure);
    return file.read(to, bytes);
}

// The whole of a regular file, or a message and false. Its first bytes (up
// to 64 KiB) are given to firstPartOk before the rest is read, which may
// refuse the file (and show its own message); a file larger than the
// program can hold is refused before anything is read.
bool readWholeFile(const QString& path, QByteArray& data, const std::function<bool(QByteArrayView)>& firstPartOk)
{
    // Only a regular file has an end: a device such as /dev/zero, a pipe
    // or a socket could be read without end.
    const QFileInfo info(path);
    if (info.exists() && info.isDir()) {
        cannotRead(path, QStringLiteral("it is a folder, not a file."));
        return false;
    }
    if (info.exists() && !info.isFile()) {
        cannotRead(path, QStringLiteral("it is not a regular file (it is a device, a pipe or a socket)."));
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        cannotRead(path, file.errorString());
        return false;
    }
    const qint64 size = file.size();
    const std::uint64_t limit = Corvale::memoryTheProgramCanHold();
    if (size < 0 || static_cast<std::uint64_t>(size) > limit / 2) {
        Corvale::prompter().message(
            QStringLiteral("The file \"%1\" is too large to open: it holds %2, more than this computer's "
                           "memory (%3) can hold together with what the program makes of it.")
                .arg(fileName(path), megabytes(static_cast<std::uint64_t>(std::max<qint64>(size, 0))),
                     megabytes(limit)));
        return false;
    }
    // A large file is read into one buffer on huge pages.
    data = QByteArray(static_cast<qsizetype>(size), Qt::Uninitialized);
    Corvale::adviseHugePages(data.data(), static_cast<std::size_t>(size));
    const qint64 head = std::min<qint64>(size, 64 * 1024);
    qint64 got = head > 0 ? file.read(data.data(), head) : 0;
    if (got < 0) {
        data.clear();
        cannotRead(path, file.errorString());
        return false;
    }
    if (!firstPartOk(QByteArrayView(data.constData(), static_cast<qsizetype>(got)))) {
        data.clear();
        return false;
    }
    QString failure;
    if (got == head && size > head) {
        const qint64 rest = readRest(file, data.data() + head, head, size - head, failure);
        got = rest < 0 ? -1 : head + rest;
    }
    if (got < 0 || file.error() != QFileDevice::NoError) {
        data.clear();
        cannotRead(path, failure.isEmpty() ? file.errorString() : failure);
        return false;
    }
    data.truncate(static_cast<qsizetype>(got));
    // Reading goes on after what was read.
    if (!file.seek(got)) {
        data.clear();
        cannotRead(path, file.errorString());
        return false;
    }
    // Whatever was added meanwhile, as long as the program can hold it.
    const qint64 now = file.size();
    const qint64 more = std::min<qint64>(now - got, static_cast<qint64>(limit / 2) - got);
    if (more > 0) data += file.read(more);
    return true;
}

// False, with a message, when a file's lines would make more planes than
// the program can hold (each plane costs about `perPlane` bytes beside the
// file itself).
bool roomForPlanes(const QString& path, const QByteArray& data, std::size_t perPlane)
{
    // One more than the line ends, counted in pieces over the cores.
    std::atomic<std::uint64_t> lineEnds{0};
    const char* const begin = data.constData();
    constexpr std::int64_t kPieceBytes = std::int64_t(1) << 20;
    const std::int64_t pieces = (static_cast<std::int64_t>(data.size()) + kPieceBytes - 1) / kPieceBytes;
    Corvale::parallelChunks(pieces, 16, 0, [&](std::int64_t first, std::int64_t last) {
        const char* p = begin + (first - 1) * kPieceBytes;
        const char* const end = begin + std::min<std::int64_t>(last * kPieceBytes, data.size());
        std::uint64_t ends = 0;
        while (p < end) {
            p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            if (!p) break;
            ++p;
            ++ends;
        }
        lineEnds += ends;
    });
    const std::uint64_t lines = 1 + lineEnds;
    const std::uint64_t limit = Corvale::memoryTheProgramCanHold();
    const std::uint64_t need = static_cast<std::uint64_t>(data.size()) + lines * perPlane;
    if (lines <= limit / perPlane && need <= limit) return true;
    Corvale::prompter().message(
        QStringLiteral("The file \"%1\" is too large to open: its %2 lines would take more than this computer's "
                       "memory (%3).")
            .arg(fileName(path), QString::number(static_cast<qulonglong>(lines)), megabytes(limit)));
    return false;
}

// The submenu and the selector show the plane records anew: every plane
// drawn, the chosen row chosen (its handler runs), -1 for none.
void rebuildPlaneViews(Window1& w, int chosenRow)
{
    MainMenuBar::instance().setPlaneItems(Corvale::nPlanes);
    w.fillPlaneSelector(chosenRow);
}

// The last plane is the one selected, whichever window is in front (the
// selector's handler does this only for the main window in front), so the
// selection never names a plane that is gone.
void selectLastPlane()
{
    using namespace Corvale;
    selectedPlanes.clear();
    for (std::int64_t i = 1; i <= nPlanes; ++i) plane[static_cast<std::size_t>(i)].selected = i == nPlanes;
    if (nPlanes >= 1) selectedPlanes.push_back(nPlanes);
}

// Line 2 of the file as the model holds it. The fields' handlers store
// what the fields read back, which for a friction shown as an angle is the
// coefficient only to rounding; the file's own numbers win.
void storeFileValues(const AnalysisFile::Contents& c)
{
    using namespace Corvale;
    for (int k = 1; k <= 3; ++k) sig[static_cast<std::size_t>(k)].magnitude = c.stress[3 * (k - 1)];
    fluidPress.magnitude = c.stress[9];
    intFriction = c.stress[11];
    residCohesion = c.stress[12];
    slideFriction = c.stress[13];
}

void redrawBoth()
{
    Corvale::requestRedraw(Corvale::Canvas::Mohr);
    if (Corvale::TensorWindowVisible) Corvale::tensorWindow().redrawStereonet();
}

// Puts the analysis built aside in place of the model's and shows it
// through `show`. The plane list's views are made sure of room for its
// planes first; when showing it fails all the same, the earlier analysis
// is put back and shown again as far as that goes, and the failure goes
// on to be reported: the screen and Save show the analysis as it was.
void putInPlace(Window1& w, Corvale::Analysis& next, const std::function<void()>& show)
{
    using namespace Corvale;
    ensureRoomForRows(static_cast<std::int64_t>(next.planes.size()) - 1);
    next.swapWithModel();
    try {
        show();
    } catch (...) {
        next.swapWithModel();
        try {
            // The fields' handlers store what the fields read back: the
            // values are the earlier analysis's own again afterwards.
            const Analysis values = Analysis::valuesOfModel();
            {
                const NonInteractive quiet;
                planeList().planesReset();
                w.showPlaneAngles(selectedPlanes.empty() ? 0 : selectedPlanes.front());
                w.showStoredInputs();
            }
            values.putValuesInModel();
            w.writeStatus();
            redrawBoth();
        } catch (...) {
        }
        throw;
    }
}

}  // namespace

bool FileSaveAnalysis_Action()
{
    const QString path = Corvale::prompter().saveFile(FileTypes1::Text().filter(), QString());
    if (path.isEmpty()) return false;
    // Many planes take a moment to resolve and write.
    Corvale::busyWithManyPlanes();

    // The rows hold the stresses of the model as it is now, also when no
    // redraw has followed the last change.
    Corvale::CalcStressOnPlane();

    // Written beside the old file and renamed over it once complete; a
    // failure leaves no half-written file and any old one as it was (in a
    // folder where nothing can be made beside it, the file itself is
    // written, and put back as it was when the new content does not fit).
    // The rows are handed to the file as they are formatted.
    Corvale::SaveFile file(path);
    const bool ok = file.open(QIODevice::WriteOnly) &&
                    AnalysisFile::write([&file](QByteArrayView bytes) {
                        return file.write(bytes.data(), bytes.size()) == bytes.size();
                    }) &&
                    file.commit();
    if (!ok) {
        Corvale::prompter().message(file.failureMessage());
        return false;
    }
    return true;
}

bool FileOpenAnalysis_Action()
{
    using namespace Corvale;
    const QString path = prompter().openFile(FileTypes1::Text().openFilter());
    if (path.isEmpty()) return false;
    busyForLargeFile(path);
    // The file and what is read from it take the room of the buffers the
    // last paints kept.
    releaseKeptMemory();
    QByteArray data;
    // A file that is not an analysis file is refused at its first line,
    // before the rest of it is read.
    const auto headerOk = [](QByteArrayView head) {
        if (AnalysisFile::firstLineIsStressHeader(head)) return true;
        prompter().message(AnalysisFile::wrongFormatMessage());
        return false;
    };
    if (!readWholeFile(path, data, headerOk)) return false;
    if (!roomForPlanes(path, data, sizeof(std::array<double, 14>) + sizeof(QByteArrayView) + sizeof(aPlane)))
        return false;
    AnalysisFile::Contents contents;
    if (!AnalysisFile::read(data, contents)) {
        prompter().message(AnalysisFile::wrongFormatMessage());
        return false;
    }
    data.clear();
    data.squeeze();

    // The opened analysis is built aside: memory run out on the way leaves
    // the analysis as it was.
    Corvale::AxesFrame frame = Corvale::AxesFrame::None;
    Analysis next = AnalysisFile::prepare(contents, frame);
    // What the file lacked is told once it is open; the rows read go now.
    const QString incomplete = AnalysisFile::incompleteMessage(contents);
    decltype(contents.planes)().swap(contents.planes);
    Window1& w = window1();
    putInPlace(w, next, [&] {
        // The fields are written from the file: their handlers leave the
        // model alone.
        const NonInteractive quiet;
        // With the main window in front, choosing the last row selects that
        // plane and shows its angles; no planes: no row chosen, nothing added.
        rebuildPlaneViews(w, nPlanes >= 1 ? static_cast<int>(nPlanes) : -1);
        if (nPlanes >= 1) w.showPlaneAngles(nPlanes);
        w.showStoredInputs();
        // A tensor window that exists shows the opened analysis, not the one
        // before it, whether it is shown or hidden.
        if (TensorWindow* t = existingTensorWindow()) t->showOpenedAnalysis();
        storeFileValues(contents);
        selectLastPlane();
        // The tensor window's table shows the planes as the analysis left them.
        Corvale::planeList().planesChanged(1, nPlanes);

        // Many planes hide their construction lines.
        w.fitConstructionLinesTo(nPlanes);
    });
    // The earlier analysis goes.
    next = Analysis();
    w.writeStatus();
    redrawBoth();
    if (frame == Corvale::AxesFrame::Refused) prompter().message(AnalysisFile::axesLeftOutMessage());
    // Opened as far as it goes, but the user is told, so that a cut file is
    // not saved over unknowingly.
    if (!incomplete.isEmpty()) prompter().message(incomplete);
    // Stresses out of order are opened as read, and the user is told.
    const QString order = AnalysisFile::stressOrderMessage(contents);
    if (!order.isEmpty()) prompter().message(order);
    return true;
}

bool FileImportPlanes_Action()
{
    using namespace Corvale;
    const QString path = prompter().openFile(FileTypes1::Text().openFilter());
    if (path.isEmpty()) return false;
    busyForLargeFile(path);
    releaseKeptMemory();
    QByteArray data;
    // A plane list is text: a file with a NUL byte among its first bytes
    // is refused before the rest of it is read.
    const auto textOk = [&path](QByteArrayView head) {
        if (!head.contains('\0')) return true;
        cannotRead(path, QStringLiteral("it is not a text file."));
        return false;
    };
    if (!readWholeFile(path, data, textOk)) return false;
    if (!roomForPlanes(path, data, sizeof(PlaneImport::StrikeDip) + sizeof(aPlane))) return false;
    std::vector<PlaneImport::StrikeDip> planes = PlaneImport::read(data);
    data.clear();
    data.squeeze();
    // A list that gives no plane (another separator than the TAB, a header
    // alone) replaces nothing.
    if (planes.empty()) {
        prompter().message(PlaneImport::noPlaneMessage(fileName(path)));
        return false;
    }

    // The imported planes are put in place only once all are made: memory
    // run out on the way leaves the analysis as it was.
    Analysis next = PlaneImport::prepare(planes);
    std::vector<PlaneImport::StrikeDip>().swap(planes);
    Window1& w = window1();
    putInPlace(w, next, [&] {
        // Choosing the last row selects that plane with the main window in front.
        rebuildPlaneViews(w, static_cast<int>(nPlanes));
        w.showPlaneAngles(nPlanes);
        selectLastPlane();
        // The tensor window's table shows the planes as the analysis left them.
        Corvale::planeList().planesChanged(1, nPlanes);
    });
    next = Analysis();
    w.writeStatus();
    redrawBoth();
    return true;
}

void registerHandlers()
{
    MainMenuBar& bar = MainMenuBar::instance();
    bar.registerAppHandler(QStringLiteral("FileSaveAnalysis"), [] { return FileSaveAnalysis_Action(); });
    bar.registerAppHandler(QStringLiteral("FileOpenAnalysis"), [] { return FileOpenAnalysis_Action(); });
    bar.registerAppHandler(QStringLiteral("FileImportPlanes"), [] { return FileImportPlanes_Action(); });
}

}  // namespace AnalysisCommands
