/*
 * Decides at start whether Qt Quick must use its software renderer. chooseForThisMachine reads
 * QT_QUICK_BACKEND and probes OpenGL only when that variable is unset. fallbackFor gives the
 * verdict.
 */
#include "scenegraphbackend.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace SceneGraphBackend {

QString fallbackFor(const QString& requestedBackend, bool openGlAvailable)
{
    // Any requested backend, or a working OpenGL, gives an empty result and leaves Qt's choice in
    // place.
    if (!requestedBackend.isEmpty() || openGlAvailable)
        return {};
    return QStringLiteral("software");
}

bool openGlAvailable()
{
    QOpenGLContext context;
    if (!context.create())
        return false;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    // A context can be created without a usable surface, for example on the offscreen platform;
    // both must exist and be made current.
    if (!surface.isValid())
        return false;
    const bool current = context.makeCurrent(&surface);
    if (current)
        context.doneCurrent();
    return current;
}

bool chooseForThisMachine()
{
    const QString requested = qEnvironmentVariable("QT_QUICK_BACKEND");
    // Only probe when nothing was asked for: the probe itself needs a context.
    const QString backend = fallbackFor(requested, requested.isEmpty() && openGlAvailable());
    if (backend.isEmpty())
        return false;
    // Software is the only non-empty answer fallbackFor gives, so that backend is set directly.
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    return true;
}

} // namespace SceneGraphBackend
