// The plane list as every per-plane view sees it: the main window's plane
// selector, Plot > "Stress on a Plane", the tensor window's plane table and
// the Plane Detail sheet.
//
// The plane records (plane, nPlanes, selectedPlanes) stay the store: every
// window reads and writes them directly. Code that changes the list or the
// planes' selection announces it here once, as a range of planes, and each
// view follows the announcement instead of being kept in step by hand.
// Row r of the model is plane r + 1 ("Plane n"); nothing is kept per plane,
// so an announcement over a million planes costs what one over a single
// plane does.
#pragma once

#include <QAbstractListModel>

#include <cstdint>

namespace Corvale {

class PlaneListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit PlaneListModel(QObject* parent = nullptr);

    // Planes first..last (from 1) were added at the end of the list. A list
    // that is out of step with the records (the planes before `first` are
    // not all rows) is reset instead. Throws as planesReset does.
    void planesAdded(std::int64_t first, std::int64_t last);
    // Planes first..last were erased; the planes after them moved up.
    void planesRemoved(std::int64_t first, std::int64_t last);
    // The orientation or geography of planes first..last changed.
    void planesChanged(std::int64_t first, std::int64_t last);
    // The whole list was replaced (Open, Import, Clear Planes, deletions).
    // Throws std::bad_alloc, no view touched, when the views have no room
    // for the rows (ensureRoomForRows).
    void planesReset();
    // The planes' `selected` flags changed.
    void selectionAnnounced();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

signals:
    // After selectionAnnounced(): the views show the flags again.
    void selectionChanged();

private:
    int rows_ = 0;
};

// The one plane list of the program.
PlaneListModel& planeList();

// Throws std::bad_alloc unless Qt's item views can be handed `rows` rows
// now (the sections of a table's header, the positions of a list's rows):
// Qt does not survive an allocation that fails inside its views, so every
// model that hands rows to a view makes sure of the room before.
void ensureRoomForRows(std::int64_t rows);

}  // namespace Corvale
