#include "core/helpers.h"

#include "core/state.h"

#include <QDir>

namespace tez {

bool MakePath(const QString& path) {
    QString p = path;
    if (p.endsWith(QLatin1Char('/')))
        p.chop(1);

    // Each folder along the way, then the whole; a prefix that exists already (or the empty
    // one before a leading "/") simply fails to be created.
    QDir here;
    for (qsizetype at = p.indexOf(QLatin1Char('/')); at >= 0;
         at = p.indexOf(QLatin1Char('/'), at + 1)) {
        if (at > 0)
            here.mkdir(p.left(at));
    }
    if (!p.isEmpty())
        here.mkdir(p);

    // The folder counts as made only when it can be entered.
    const QString previous = QDir::currentPath();
    const bool entered = !p.isEmpty() && QDir::setCurrent(p);
    QDir::setCurrent(previous);
    return entered;
}

void SetNumberFormat(Byte decimals) {
    switch (decimals) {
    case 0:
        NumberFormat = QStringLiteral("####0");
        break;
    case 1:
        NumberFormat = QStringLiteral("####0.0");
        break;
    case 2:
        NumberFormat = QStringLiteral("####0.00");
        break;
    default:
        break;
    }
}

void ExhaustTemp(Integer raw) {
    if (raw < 1)
        TempValue = 0;
    else if (Setup.ExhaustUnit == True)
        TempValue = Integer(Fix(raw * 36.0 / 5.0 + 32.0));
    else
        TempValue = Integer(raw * 4);
}

} // namespace tez
