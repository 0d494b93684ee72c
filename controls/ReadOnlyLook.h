// The read-only look of an edit: the background the style gives read-only fields.
#pragma once

class QLineEdit;

namespace controls {

// Keeps edit drawn on the window colour of its palette while it is read-only
// (and on the base colour while it is not), following later changes of the
// read-only flag, the style and the palette. The text stays selectable and
// copyable. User-interface thread.
void ShowReadOnlyLook(QLineEdit* edit);

} // namespace controls
