// The Mohr diagram as an SVG document, rebuilt element by element through
// svg_Module in the pixels of the main canvas, with the scale and origin the
// state holds (theScale, oX, oY; the window passes the frame its canvas
// shows). Layers, each over the ones before:
// Mohr circles, the axes group, the sliding envelope, the failure envelopes,
// the plane points and the reactivation radii.
#pragma once

#include "mohr/diagram.h"
#include "mohr/diagramstate.h"

#include <QString>

namespace Corvale {

// Writes the whole document, from the header to "</svg>", onto
// svg_Module::t. Resolves the stress on every plane first when there are
// planes (as every drawing of the diagram does); changes nothing else.
void writeMohrSVG(const MohrDiagramState& w, const DiagramInputs& in);

// Writes the document into the file at path, whole or not at all: false
// when the file cannot be created or written, and then nothing of this
// export is left on disk (a file that was there stays as it was). On a
// failure, message (when given) receives the message for the user: the
// cause and what became of the earlier file.
bool saveMohrSVG(const QString& path, const MohrDiagramState& w, const DiagramInputs& in,
                 QString* message = nullptr);

// "The file is already in use or you do not have permission to write to
// that directory"
QString svgCannotWriteMessage();

}  // namespace Corvale
