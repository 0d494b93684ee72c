// One guard for every tooltip of the application: shown as plain text.
#pragma once

class QApplication;

namespace controls {

// From now on every tooltip app shows draws its text as it is, never as
// markup, whoever set it: our widgets, Qt's own, the web engine (which hands
// a page's title attribute to Qt as it stands). A text that looks like markup
// keeps its lines as given, as any other text does. Once per application, on
// its thread; a second call does nothing.
void InstallTipGuard(QApplication& app);

} // namespace controls
