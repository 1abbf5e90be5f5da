// Qt Quick draws with OpenGL unless told otherwise. Where no OpenGL context can
// be made (a virtual machine, a remote desktop, the offscreen platform) the
// reader falls back to Qt Quick's software scene graph instead of aborting.
#pragma once

#include <QString>

namespace SceneGraphBackend {

// The decision alone: the backend to force, or empty to leave Qt's choice. A
// backend asked for in the environment (QT_QUICK_BACKEND) is always kept.
QString fallbackFor(const QString& requestedBackend, bool openGlAvailable);

// Whether an OpenGL context can be created and made current here.
bool openGlAvailable();

// Runs after the application object exists and before the first Qt Quick
// window; returns true when it switched to the software renderer (the caller
// logs it once the log file is set up).
bool chooseForThisMachine();

} // namespace SceneGraphBackend
