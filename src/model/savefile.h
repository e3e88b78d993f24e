// The one way the program writes a file: QSaveFile with the direct-write
// fallback on. The file is written beside the target and renamed over it
// on commit, so a failed write leaves any old file as it was; where no file
// can be made beside the target (a read-only folder holding a writable
// file), the target itself is written instead, so it is still replaced.
// Every failure still shows in open(), write() and commit().
#pragma once

#include <QSaveFile>
#include <QString>

namespace Corvale {

class SaveFile : public QSaveFile {
public:
    explicit SaveFile(const QString& name) : QSaveFile(name) { setDirectWriteFallback(true); }
};

}  // namespace Corvale
