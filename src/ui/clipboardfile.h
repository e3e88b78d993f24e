// Large clipboard contents (the PDF of a stereonet of a million planes runs
// to hundreds of megabytes) kept in a temporary file rather than in memory:
// each format a paste asks for is read from the file then.
#pragma once

#include <QtGlobal>

class QMimeData;

namespace Corvale {

// From this many bytes of contents on, they go into a file.
constexpr qint64 kClipboardFileBytes = qint64(16) << 20;

// The contents to put on the clipboard in place of `data` (which it takes):
// `data` itself when its contents are smaller than kClipboardFileBytes, hold
// anything but bytes (an image, a colour), or cannot be written to a file;
// else the same formats and bytes, kept in a temporary file removed with
// the contents.
QMimeData* clipboardContentsInFile(QMimeData* data);

}  // namespace Corvale
