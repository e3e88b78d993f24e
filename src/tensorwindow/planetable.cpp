#include "tensorwindow/planetable.h"

#include "model/corvale.h"
#include "model/genstructure.h"
#include "model/numtext.h"
#include "model/parallel.h"
#include "mohr/stressonplane.h"
#include "ui/failurereport.h"
#include "ui/focuslosswatcher.h"
#include "ui/planelistmodel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelection>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace Corvale {

namespace {

constexpr int kDecimals = 1;  // strike and dip show one decimal

const QString& mask(int column)
{
    static const QString strike = QStringLiteral("-000.0"), dip = QStringLiteral("-00.0"),
                         cosine = QStringLiteral("-#.0###");
    return column == PlaneTableModel::Strike ? strike : column == PlaneTableModel::Dip ? dip : cosine;
}

// The text of a double through std::to_chars and back: correctly rounded,
// locale-free, and cheap enough to run over a million planes.
double roundTrip(double x, std::chars_format how, int precision)
{
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, x, how, precision);
    if (r.ec != std::errc()) return x;
    double v = x;
    std::from_chars(buf, r.ptr, v);
    return v;
}

// An angle that code computed, as a strike or dip cell shows it: at most 10
// significant digits and rounding noise as 0 (as every computed angle is
// written), then to the one decimal of the cell. Far from a half-way point
// between two tenths the rounding is found without any text.
double shownAngle(double degrees)
{
    if (!std::isfinite(degrees)) return degrees;
    const double a = std::fabs(degrees);
    if (a < 1e-9) return 0;
    const double tenths = a * 10;
    double shown;
    if (a < 1e6 && std::fabs(tenths - std::floor(tenths) - 0.5) > 1e-6) {
        shown = std::floor(tenths + 0.5) / 10;
    } else {
        shown = roundTrip(roundTrip(a, std::chars_format::general, 10), std::chars_format::fixed, kDecimals);
    }
    return degrees < 0 ? -shown : shown;
}

int integerDigits(double x)
{
    const double a = std::fabs(shownAngle(x));
    if (!std::isfinite(a)) return 4;  // "-INF"
    int digits = 1;
    for (double p = 10; a >= p && digits < 400; p *= 10) ++digits;
    return digits;
}

}  // namespace

// ---------------------------------------------------------------- the model

PlaneTableModel::PlaneTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void PlaneTableModel::setRows(int rows)
{
    ensureRoomForRows(rows);
    beginResetModel();
    rows_ = std::max(0, rows);
    pendingRow_ = pendingColumn_ = -1;
    pendingText_.clear();
    held_.clear();
    measurePlanes();
    endResetModel();
    emit widestChanged();
}

void PlaneTableModel::appendRows(int count)
{
    if (count < 1) return;
    ensureRoomForRows(static_cast<std::int64_t>(rows_) + count);
    beginInsertRows({}, rows_, rows_ + count - 1);
    const int first = rows_ + 1;
    rows_ += count;
    endInsertRows();
    const int last = std::min(rows_, static_cast<int>(plane.size()) - 1);
    for (int i = first; i <= last; ++i) {
        const aPlane& p = plane[static_cast<std::size_t>(i)];
        noteAngles(p.strike, p.dip);
    }
    emit widestChanged();
}

void PlaneTableModel::removeRowRange(int row, int count)
{
    if (row < 0 || count < 1 || row >= rows_) return;
    count = std::min(count, rows_ - row);
    beginRemoveRows({}, row, row + count - 1);
    rows_ -= count;
    // Typed texts stay with their planes.
    std::map<int, Held> moved;
    for (const auto& [r, h] : held_)
        if (r < row || r >= row + count) moved.emplace(r >= row + count ? r - count : r, h);
    held_.swap(moved);
    endRemoveRows();
    emit widestChanged();
}

void PlaneTableModel::measurePlanes()
{
    strikeDigits_ = 3;
    dipDigits_ = 2;
    negativeStrike_ = negativeDip_ = false;
    const std::int64_t count = std::min<std::int64_t>(rows_, static_cast<std::int64_t>(plane.size()) - 1);
    // Most planes have strikes of three digits and dips of two: only the
    // extremes are looked at further.
    double lowStrike = 0, highStrike = 0, lowDip = 0, highDip = 0;
    std::mutex merge;
    parallelChunks(count, 100000, 0, [&](std::int64_t first, std::int64_t last) {
        double ls = 0, hs = 0, ld = 0, hd = 0;
        for (std::int64_t i = first; i <= last; ++i) {
            const aPlane& p = plane[static_cast<std::size_t>(i)];
            ls = std::min(ls, p.strike);
            hs = std::max(hs, p.strike);
            ld = std::min(ld, p.dip);
            hd = std::max(hd, p.dip);
        }
        const std::lock_guard<std::mutex> lock(merge);
        lowStrike = std::min(lowStrike, ls);
        highStrike = std::max(highStrike, hs);
        lowDip = std::min(lowDip, ld);
        highDip = std::max(highDip, hd);
    });
    noteAngles(lowStrike, lowDip);
    noteAngles(highStrike, highDip);
}

void PlaneTableModel::noteAngles(double strike, double dip)
{
    strikeDigits_ = std::max(strikeDigits_, integerDigits(strike));
    dipDigits_ = std::max(dipDigits_, integerDigits(dip));
    negativeStrike_ = negativeStrike_ || shownAngle(strike) < 0;
    negativeDip_ = negativeDip_ || shownAngle(dip) < 0;
}

bool PlaneTableModel::hasDirection(std::int64_t i)
{
    if (i < 1 || i >= static_cast<std::int64_t>(plane.size())) return false;
    const aPlane& p = plane[static_cast<std::size_t>(i)];
    return anglesGiveDirection(p.alpha, p.beta, p.gamma);
}

QString PlaneTableModel::cellText(int row, int column) const
{
    if (row < 0 || row >= rows_ || column < 0 || column >= Columns) return {};
    const std::int64_t i = row + 1;
    if (column == Number) return QString::number(i);
    if (row == pendingRow_ && column == pendingColumn_) return pendingText_;
    if (i >= static_cast<std::int64_t>(plane.size())) return {};
    const QLocale locale;
    if (column == Strike || column == Dip) {
        if (const auto h = held_.find(row); h != held_.end()) {
            const std::optional<double>& typed = column == Strike ? h->second.strike : h->second.dip;
            if (typed) return NumText::formatLocal(shownAngle(*typed), mask(column), locale);
        }
    }
    if (!hasDirection(i)) return {};
    using Module1_GenStructure::kDeg;
    const aPlane& p = plane[static_cast<std::size_t>(i)];
    switch (column) {
    case Strike: return NumText::formatLocal(shownAngle(p.strike), mask(column), locale);
    case Dip: return NumText::formatLocal(shownAngle(p.dip), mask(column), locale);
    case North: return NumText::formatLocal(std::cos(p.alpha / kDeg), mask(column), locale);
    case East: return NumText::formatLocal(std::cos(p.beta / kDeg), mask(column), locale);
    default: return NumText::formatLocal(std::cos(p.gamma / kDeg), mask(column), locale);
    }
}

std::optional<double> PlaneTableModel::cellValue(int row, int column) const
{
    if (row < 0 || row >= rows_ || (column != Strike && column != Dip)) return std::nullopt;
    if (row == pendingRow_ && column == pendingColumn_) {
        if (double x = 0; !pendingText_.trimmed().isEmpty() && NumText::readField(pendingText_, x)) return x;
        return std::nullopt;
    }
    if (const auto h = held_.find(row); h != held_.end()) {
        const std::optional<double>& typed = column == Strike ? h->second.strike : h->second.dip;
        if (typed) return typed;
    }
    const std::int64_t i = row + 1;
    if (!hasDirection(i)) return std::nullopt;
    const aPlane& p = plane[static_cast<std::size_t>(i)];
    return column == Strike ? p.strike : p.dip;
}

bool PlaneTableModel::shownStrikeDip(std::int64_t i, double& strike, double& dip) const
{
    if (i < 1 || i > rows_ || !hasDirection(i)) return false;
    const aPlane& p = plane[static_cast<std::size_t>(i)];
    strike = shownAngle(p.strike);
    dip = shownAngle(p.dip);
    return true;
}

int PlaneTableModel::widestText(int column, const QFontMetricsF& metrics) const
{
    // In whole pixels, rounded up: a text a fraction of a pixel wider than
    // its room is shown cut.
    const auto whole = [](qreal w) { return static_cast<int>(std::ceil(w)); };
    // Every digit as wide as the widest one.
    QChar wide = QLatin1Char('0');
    for (char c = '1'; c <= '9'; ++c)
        if (metrics.horizontalAdvance(QLatin1Char(c)) > metrics.horizontalAdvance(wide)) wide = QLatin1Char(c);
    const QLocale locale;
    const QString point = locale.decimalPoint(), minus = locale.negativeSign();
    const auto digits = [wide](int n) { return QString(std::max(1, n), wide); };
    QString widest;
    switch (column) {
    case Number: widest = digits(static_cast<int>(QString::number(std::max(rows_, 1)).size())); break;
    case Strike: widest = (negativeStrike_ ? minus : QString()) + digits(strikeDigits_) + point + digits(kDecimals); break;
    case Dip: widest = (negativeDip_ ? minus : QString()) + digits(dipDigits_) + point + digits(kDecimals); break;
    default: {
        // "-.8888" or "-1.0": a cosine has at most four decimals.
        const qreal a = metrics.horizontalAdvance(minus + point + digits(4));
        const qreal b = metrics.horizontalAdvance(minus + digits(1) + point + digits(1));
        return whole(std::max(a, b));
    }
    }
    return whole(metrics.horizontalAdvance(widest));
}

int PlaneTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int PlaneTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Columns; }

QVariant PlaneTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::ToolTipRole) {
        const QString text = cellText(index.row(), index.column());
        if (role == Qt::ToolTipRole && text.isEmpty()) return {};
        return text;
    }
    return {};
}

QVariant PlaneTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    static const char* const headings[Columns] = {"#", "Strike", "Dip", "N", "E", "D"};
    return section >= 0 && section < Columns ? QString::fromLatin1(headings[section]) : QVariant();
}

Qt::ItemFlags PlaneTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (index.column() == Strike || index.column() == Dip) f |= Qt::ItemIsEditable;
    return f;
}

bool PlaneTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || (role != Qt::EditRole && role != TypedRole)) return false;
    const int row = index.row(), column = index.column();
    if (row >= rows_ || (column != Strike && column != Dip)) return false;
    const QString text = value.toString();
    // A cell left as it was typed nothing.
    if (role == Qt::EditRole && text == cellText(row, column)) return false;

    pendingRow_ = row;
    pendingColumn_ = column;
    pendingText_ = text;
    emit dataChanged(index, index);
    // What the row stands for with the typed number in its cell: the other
    // cell keeps its exact value, not the digits it shows.
    Held typed;
    typed.strike = cellValue(row, Strike);
    typed.dip = cellValue(row, Dip);
    // Called from the item view's editor: what it throws is reported here.
    bool taken = !edited;
    if (edited) runReporting([&] { taken = edited(row, column); });
    lastEditRefused_ = !taken;
    pendingRow_ = pendingColumn_ = -1;
    pendingText_.clear();

    // A plane still without a direction keeps what was typed into its row
    // (its strike waits for its dip), unless the text was refused: the
    // cell then shows what it showed before. Any other plane shows its
    // record.
    const std::int64_t i = row + 1;
    if (row < rows_) {
        if (hasDirection(i) || (taken && !typed.strike && !typed.dip))
            held_.erase(row);
        else if (taken)
            held_[row] = typed;
        if (i < static_cast<std::int64_t>(plane.size())) {
            const aPlane& p = plane[static_cast<std::size_t>(i)];
            const int strikeDigits = strikeDigits_, dipDigits = dipDigits_;
            const bool negStrike = negativeStrike_, negDip = negativeDip_;
            noteAngles(p.strike, p.dip);
            if (strikeDigits != strikeDigits_ || dipDigits != dipDigits_ || negStrike != negativeStrike_ ||
                negDip != negativeDip_)
                emit widestChanged();
        }
        emit dataChanged(this->index(row, Strike), this->index(row, Down));
    }
    return true;
}

void PlaneTableModel::planesChanged(std::int64_t first, std::int64_t last)
{
    first = std::max<std::int64_t>(first, 1);
    last = std::min<std::int64_t>(last, rows_);
    if (first > last) return;
    emit dataChanged(index(static_cast<int>(first - 1), 0), index(static_cast<int>(last - 1), Columns - 1));
}

// ---------------------------------------------------------------- the view

PlaneTableView::PlaneTableView(QWidget* parent) : QTableView(parent), rows_(new PlaneTableModel(this))
{
    setModel(rows_);
    // A strike or dip still being typed into a cell is applied before a
    // command, as leaving the cell would.
    addPendingEdits(this, [this] { return commitOpenEditor(); });
    setTabKeyNavigation(false);
    // One height for every row, which nothing measures row by row.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
}

bool PlaneTableView::commitOpenEditor()
{
    // Not while a typed text is being applied (its cell's own commit).
    if (state() != QAbstractItemView::EditingState || rows_->pendingRow_ >= 0) return true;
    QWidget* editor = indexWidget(currentIndex());
    if (!editor) return true;
    rows_->lastEditRefused_ = false;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    return !rows_->lastEditRefused_;
}

std::vector<int> PlaneTableView::selectedRowList() const
{
    std::vector<int> rows;
    const QItemSelection selection = selectionModel()->selection();
    if (selection.isEmpty()) return rows;
    std::vector<char> on(static_cast<std::size_t>(model()->rowCount()), 0);
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid()) continue;
        for (int r = std::max(0, range.top()); r <= range.bottom() && r < static_cast<int>(on.size()); ++r)
            on[static_cast<std::size_t>(r)] = 1;
    }
    for (std::size_t r = 0; r < on.size(); ++r)
        if (on[r]) rows.push_back(static_cast<int>(r));
    return rows;
}

void PlaneTableView::selectFlaggedPlanes()
{
    const int count = std::min<int>(rows_->rowCount(), static_cast<int>(plane.size()) - 1);
    // The runs of selected planes, [first, last] rows, found in chunks of
    // rows over the cores; a run that goes on past a chunk's end is joined
    // to its rest in the next.
    std::map<std::int64_t, std::vector<std::pair<int, int>>> chunks;
    std::mutex merge;
    parallelChunks(count, 100000, 0, [&](std::int64_t from, std::int64_t to) {
        std::vector<std::pair<int, int>> runs;
        for (int r = static_cast<int>(from) - 1, end = static_cast<int>(to); r < end;) {
            if (!plane[static_cast<std::size_t>(r + 1)].selected) {
                ++r;
                continue;
            }
            const int first = r;
            while (r < end && plane[static_cast<std::size_t>(r + 1)].selected) ++r;
            runs.emplace_back(first, r - 1);
        }
        const std::lock_guard<std::mutex> lock(merge);
        chunks[from] = std::move(runs);
    });
    std::vector<std::pair<int, int>> runs;
    for (const auto& [from, found] : chunks)
        for (const std::pair<int, int>& run : found) {
            if (!runs.empty() && runs.back().second + 1 == run.first)
                runs.back().second = run.second;
            else
                runs.push_back(run);
        }
    QItemSelection selection;
    for (const auto& [first, last] : runs)
        selection.append(QItemSelectionRange(rows_->index(first, 0), rows_->index(last, PlaneTableModel::Columns - 1)));
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

QItemSelectionModel::SelectionFlags PlaneTableView::selectionCommand(const QModelIndex& index,
                                                                     const QEvent* event) const
{
    if (event && event->type() == QEvent::KeyPress) {
        const int key = static_cast<const QKeyEvent*>(event)->key();
        if (key != Qt::Key_Space && key != Qt::Key_Select) return QItemSelectionModel::NoUpdate;
    }
    return QTableView::selectionCommand(index, event);
}

void PlaneTableView::mousePressEvent(QMouseEvent* event)
{
    // The rows selected next are shown in the main window's angle fields:
    // an edit still in a field goes first to the plane it was typed for.
    applyPendingEdits();
    emit pressedByUser();
    QTableView::mousePressEvent(event);
}

void PlaneTableView::keyPressEvent(QKeyEvent* event)
{
    // Space and Select change the selection (see selectionCommand).
    if (state() != QAbstractItemView::EditingState &&
        (event->key() == Qt::Key_Space || event->key() == Qt::Key_Select))
        applyPendingEdits();
    QTableView::keyPressEvent(event);
}

}  // namespace Corvale
