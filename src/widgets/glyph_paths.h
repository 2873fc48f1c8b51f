#pragma once

#include <QString>

// The outlines of the line glyphs the screens draw, on a 24 x 24 grid as SVG paths, in one table so that a
// glyph looks the same wherever it stands. A screen whose glyph of a name is drawn otherwise names that
// outline itself ("downSmall", "videoWide").
struct GlyphPaths
{
    // The outline of the name; "" for an unknown name.
    static QString path(const QString &name);
    // The outline of the name as a screen draws it: "chat" (which "composer", "calls", "media" and "info"
    // extend), "status" or "people" (which change a shared one), "" for the shared ones; "" for an unknown
    // name or set.
    static QString path(const QString &set, const QString &name);
};
