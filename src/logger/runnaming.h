#pragma once
// The name, title and header of a freshly downloaded run: the proposed run number of the day,
// the title check, the run header and the run file's path.

#include <QDateTime>
#include <QString>

namespace tez {

// The description of the run index's last whole record ("" when there is none or the index
// cannot be read).
QString LastRunDescription();

// The title proposed for a run saved at `now`: the run number after the last run's when that
// run is from the same day (" 6 " after run 5), otherwise "1 ".
QString ProposedRunTitle(const QString& lastDescription, const QDateTime& now);

// A title is taken when its leading number is above 0 ("5 Western Nationals", "0.5").
bool IsRunTitle(const QString& answer);

// " Date:" + the date as "ddd dd mmm yyyy" + " Run: " + the title's first 130 characters + "#".
QString MakeRunHeader(const QDateTime& now, const QString& title);

// The Data folder's file for a run saved at `now` ("yymmddhh.mm" and the letter d).
QString NewRunFilePath(const QDateTime& now);

} // namespace tez
