/*
 * Cuts a graph caption after its first ten characters, stopping at any overlay marker, and keeps
 * one shared Launchers.
 */
#include "core/launchers.h"

#include <algorithm>

namespace tez {

QString GraphCaptionRunPart(const QString& graphCaption) {
    const qsizetype overlay = graphCaption.indexOf(QStringLiteral("Overlay File:"));
    if (overlay < 0)
        return graphCaption.mid(10);
    // A marker inside the first ten characters clamps the length to zero, giving an empty result.
    return graphCaption.mid(10, std::max<qsizetype>(overlay - 10, 0));
}

Launchers& launchers() {
    static Launchers l;
    return l;
}

} // namespace tez
