/*
 * Derives a new run's title, header and file path from the run index's last description and the
 * save time; ProposedRunTitle expects that description in the form MakeRunHeader writes, the date
 * before " Run:".
 */
#include "logger/runnaming.h"

#include "core/numtext.h"
#include "core/runfile.h"
#include "core/runindex.h"

#include <vector>

namespace tez {

namespace {

inline constexpr int MaxTitleInHeader = 130;

QString DateText(const QDateTime& t) {
    return FormatDate(t, QStringLiteral("ddd dd mmm yyyy"));
}

} // namespace

QString LastRunDescription() {
    std::vector<RunIndexRecord> records;
    if (!ReadRunIndex(&records) || records.empty())
        return QString();
    return records.back().Description.trimmed();
}

QString ProposedRunTitle(const QString& lastDescription, const QDateTime& now) {
    const QString first = QStringLiteral("1 ");
    const qsizetype run = lastDescription.indexOf(QStringLiteral("Run:"));
    // Covers "Run:" missing (-1) and "Run:" at the very start, which leaves no date before it.
    if (run < 1)
        return first;
    // The date is what stands before the blank in front of "Run:".
    const QString date = lastDescription.left(run - 1);
    if (date != DateText(now))
        return first;
    // Skips the four characters of "Run:"; a last run 5 from today proposes 6 followed by a blank.
    return SignText(LeadingNumber(lastDescription.mid(run + 4)) + 1) + QLatin1Char(' ');
}

bool IsRunTitle(const QString& answer) {
    // A title with no leading number, or one of 0, is refused.
    return LeadingNumber(answer) > 0;
}

QString MakeRunHeader(const QDateTime& now, const QString& title) {
    return QStringLiteral(" Date:") + DateText(now) + QStringLiteral(" Run: ") +
           title.left(MaxTitleInHeader) + QLatin1Char('#');
}

QString NewRunFilePath(const QDateTime& now) {
    return DataFolder() + QLatin1Char('/') + RunFileName(now);
}

} // namespace tez
