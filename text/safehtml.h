// Rich text that came from the server is shown by Qt's text items, which load
// the pictures and style sheets it names, from anywhere. What is shown keeps
// its markup but names nothing to load. Pure functions: no state, no I/O.
#pragma once

#include <QString>

// The markup without the elements that load or run something (img, link,
// script, style, object, iframe, embed, audio, video, source, meta) and
// without background attributes and style urls.
QString withoutExternalResources(const QString& html);
