#include "ui/planelistmodel.h"

#include "ui/tensorlink.h"
#include "model/bigmemory.h"
#include "model/corvale.h"

#include <algorithm>

namespace Corvale {

namespace {

// The tensor window's plane table follows the list through its link, and
// only once that window was opened (TensorWindowVisible): before, the table
// has no rows to keep. The stereonet is redrawn after every change of the
// list or of the selection, except for planes just added: a new plane has no
// direction to draw until its angles are changed (announced as a change),
// and adding one asks for no redraw.
void followInTensorWindow(PlaneListModel& list)
{
    const auto table = [](auto&& change, bool redraw = true) {
        if (!TensorWindowVisible) return;
        TensorWindowLink& link = tensorWindow();
        change(link);
        if (redraw) link.redrawStereonet();
    };
    QObject::connect(&list, &QAbstractItemModel::rowsInserted, &list, [table](const QModelIndex&, int first, int last) {
        table([&](TensorWindowLink& link) { link.addPlaneRows(first + 1, last + 1); }, false);
    });
    QObject::connect(&list, &QAbstractItemModel::rowsRemoved, &list, [table](const QModelIndex&, int first, int last) {
        table([&](TensorWindowLink& link) { link.removePlaneRows(first, last); });
    });
    // A changed plane may need a wider strike or dip column: the table is
    // filled anew, which measures the planes once.
    QObject::connect(&list, &QAbstractItemModel::dataChanged, &list,
                     [table] { table([](TensorWindowLink& link) { link.fillPlanesListbox(); }); });
    QObject::connect(&list, &QAbstractItemModel::modelReset, &list,
                     [table] { table([](TensorWindowLink& link) { link.fillPlanesListbox(); }); });
    QObject::connect(&list, &PlaneListModel::selectionChanged, &list, [table] {
        table(
            [](TensorWindowLink& link) {
                link.selectFlaggedPlanes();
                link.redrawStereonetSelection();
            },
            false);
    });
}

int recordCount() { return static_cast<int>(std::max<std::int64_t>(0, static_cast<std::int64_t>(plane.size()) - 1)); }

}  // namespace

PlaneListModel::PlaneListModel(QObject* parent) : QAbstractListModel(parent) { rows_ = recordCount(); }

void PlaneListModel::planesAdded(std::int64_t first, std::int64_t last)
{
    last = std::min<std::int64_t>(last, recordCount());
    if (first > last) return;
    if (first != rows_ + 1) {
        planesReset();
        return;
    }
    ensureRoomForRows(last);
    beginInsertRows({}, static_cast<int>(first - 1), static_cast<int>(last - 1));
    rows_ = static_cast<int>(last);
    endInsertRows();
}

void PlaneListModel::planesRemoved(std::int64_t first, std::int64_t last)
{
    first = std::max<std::int64_t>(first, 1);
    last = std::min<std::int64_t>(last, rows_);
    if (first > last) return;
    if (rows_ - (last - first + 1) != recordCount()) {
        planesReset();
        return;
    }
    beginRemoveRows({}, static_cast<int>(first - 1), static_cast<int>(last - 1));
    rows_ -= static_cast<int>(last - first + 1);
    endRemoveRows();
}

void PlaneListModel::planesChanged(std::int64_t first, std::int64_t last)
{
    first = std::max<std::int64_t>(first, 1);
    last = std::min<std::int64_t>(last, rows_);
    if (first > last) return;
    emit dataChanged(index(static_cast<int>(first - 1)), index(static_cast<int>(last - 1)));
}

void PlaneListModel::planesReset()
{
    ensureRoomForRows(recordCount());
    beginResetModel();
    rows_ = recordCount();
    endResetModel();
}

void PlaneListModel::selectionAnnounced() { emit selectionChanged(); }

int PlaneListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

QVariant PlaneListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_) return {};
    if (role == Qt::DisplayRole) return QStringLiteral("Plane ") + QString::number(index.row() + 1);
    return {};
}

void ensureRoomForRows(std::int64_t rows)
{
    // A table's header keeps 8 bytes a row and may copy them as it grows,
    // a list its rows' positions; a view's other state is small beside.
    constexpr std::uint64_t kBytesPerRow = 64;
    constexpr std::uint64_t kHeadroom = std::uint64_t(8) << 20;
    ensureRoom(kHeadroom + kBytesPerRow * static_cast<std::uint64_t>(std::max<std::int64_t>(0, rows)));
}

PlaneListModel& planeList()
{
    // Made once and kept for the whole run: the views connect to it with
    // themselves as context, so a view that goes away stops following.
    static PlaneListModel* list = [] {
        auto* l = new PlaneListModel;
        followInTensorWindow(*l);
        return l;
    }();
    return *list;
}

}  // namespace Corvale
