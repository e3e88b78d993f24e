// Window > Inspector: the one plot-settings palette, made on first use and
// brought to the front.
#pragma once

class Inspector;

// The palette, made (and opened, floating above the main window) when
// there is none.
Inspector& inspectorWindow();
// The palette when one is open, else nullptr.
Inspector* existingInspector();
