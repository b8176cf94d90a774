/*
 * Reworks the shown run and writes it back: either resetting its time zero, or deriving its
 * input-shaft rpm from output rpm and the gear ratios, split at entered shift times. Each rework
 * asks through message and input boxes, builds a copy of the run, and hands it to Store, which
 * writes the file and only then replaces the run in memory. ReworkAllowed decides whether either
 * may start. An empty answer or a No at any prompt returns Cancelled before anything is written.
 */
#include "graph/rework.h"

#include "core/datatypes.h"
#include "core/fileio.h"
#include "core/runfile.h"
#include "core/state.h"
#include "platform/services.h"

#include <QDir>
#include <QStringList>

#include <cmath>

namespace tez::graph {

using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;

namespace {

// Message and input boxes take their lines joined with CRLF.
QString Lines(const QStringList& lines) {
    return lines.join(QStringLiteral("\r\n"));
}

// True only for the Yes button; No or closing the box count as no.
bool AskYesNo(const QStringList& lines) {
    return MsgBox(Lines(lines), MsgButtons::YesNo, MsgIcon::Information, QStringLiteral("Info")) ==
           MsgResult::Yes;
}

// Writes the reworked run whole; only a run whose file now holds it replaces the one in memory,
// so a failed write leaves the run as it is in its file.
ReworkResult Store(Run& run, const Run& reworked, const QString& path) {
    // Set before the write, so it stays set even when the write fails.
    RewriteRunFile = true;
    if (!WriteRunFile(path, reworked)) {
        MsgBox(QStringLiteral("The run could not be saved to\r\n") + path +
                   QStringLiteral("\r\n\r\n") + LastFileError() +
                   QStringLiteral("\r\n\r\nThe run and its file are as they were."),
               MsgButtons::OK, MsgIcon::Critical, QStringLiteral("Save Error"));
        return ReworkResult::NotSaved;
    }
    run = reworked;
    return ReworkResult::Saved;
}

// One shift-time box, asked again while the answer reads as 0; none for an empty answer.
struct ShiftBox {
    const char* question;
    const char* retryQuestion;
    const char* example;
};

// One box per change, 1-2 to 5-6, chosen by ShiftBoxes[k - 1] in RedoClutchRpm.
constexpr ShiftBox ShiftBoxes[] = {
    {"1-2 Shift time in hundredths of a second ?", "1-2 Shift time in hundredth of a second ?",
     "       786 = 7.86 Seconds"},
    {"2-3 Shift time in hundredths of a second ?", "2-3 Shift time in hundredth of a second ?",
     "       786 = 7.86 Seconds"},
    {"3-4 Shift time in hundredths of a second ?", "3-4 Shift time in hundredth of a second ?",
     "       786 = 7.86 Seconds"},
    {"4-5 Shift time in hundredths of a second ?", "4-5 Shift time in hundredth of a second ?",
     "       786 = 7.86 Seconds"},
    {"5-6 Shift time in hundredths of a second ?", "5-6 Shift time in hundredths of a second ?",
     "       801 = 8.01 Seconds"},
};

std::optional<double> AskShiftTime(const ShiftBox& box) {
    QString prompt =
        Lines({QString::fromLatin1(box.question), QString(),
               QStringLiteral("Eg. 150 = 1.5 Seconds"), QString::fromLatin1(box.example)});
    // Loops until the answer reads as non-zero or is empty; after the first miss the prompt
    // switches to the retry text with the fixed 786 example.
    for (;;) {
        const QString answer = InputBox(prompt, QStringLiteral("Time"));
        if (answer.isEmpty())
            return std::nullopt;
        const double v = Val(answer);
        if (v != 0)
            return v;
        prompt = Lines({QStringLiteral("Not a valid time. Please try again or Cancal!"), QString(),
                        QString::fromLatin1(box.retryQuestion), QString(),
                        QStringLiteral("Eg. 150 = 1.5 Seconds"),
                        QStringLiteral("       786 = 7.86 Seconds")});
    }
}

// Output-shaft rpm times a ratio in single precision, truncated; none outside 16 bits.
std::optional<Integer> GearProduct(Integer outputRpm, float ratio) {
    // Single precision, then truncated toward zero: 3000 * 2.485 gives 7455, while 20000 * 2 =
    // 40000 exceeds 16 bits and gives none.
    const float product = float(outputRpm) * ratio;
    if (!std::isfinite(product))
        return std::nullopt;
    const double v = Fix(double(product));
    if (v < -32768 || v > 32767)
        return std::nullopt;
    return Integer(v);
}

} // namespace

bool ReworkAllowed(bool runShown, bool overlayLoaded, const QString& dataFilePath,
                   const QString& shownRunPath) {
    // Both paths are normalised, so "a/./b.run" and "a/b.run" match; an empty shown path or a
    // loaded overlay refuses.
    return runShown && !overlayLoaded && !shownRunPath.isEmpty() &&
           QDir::cleanPath(dataFilePath) == QDir::cleanPath(shownRunPath);
}

Integer BaseTimeZero(int dataType) {
    // An unknown data type has a base of 0.
    const DataTypeRow* row = FindDataType(dataType);
    return row ? row->timeZero : Integer(0);
}

QString TimeOffsetPrompt(const Run& run) {
    const int base = BaseTimeZero(run.DataType);
    // Example: base 100 and 2520 samples show "Range:   -99  To  2520".
    return Lines(
        {QStringLiteral("Enter Time."), QStringLiteral("In hundredths of a second."), QString(),
         QStringLiteral("The current offset is:  ") + PlainText(run.TrailerC.TimeZero - base),
         QString(),
         QStringLiteral("Range:   -") + SignText(base - 1) + QStringLiteral("  To  ") +
             SignText(run.SampleCount)});
}

std::optional<Integer> TimeOffsetFromAnswer(const QString& answer, const Run& run) {
    double value = 0;
    std::int16_t v = 0;
    // A non-numeric answer, or one that does not round into 16 bits, is refused.
    if (!IsStrictNumber(answer, &value) || !RoundToInt16(value, &v))
        return std::nullopt;
    // Keeps the new time zero, base + v, within 1 to base + SampleCount: with base 100, -99 is
    // accepted and -100 refused.
    if (v > run.SampleCount || BaseTimeZero(run.DataType) + v < 1)
        return std::nullopt;
    return v;
}

ReworkResult RedoTimeOffset(Run& run, const QString& path) {
    for (;;) {
        if (!AskYesNo(
                {QStringLiteral("This Function will RESET the time zero for this run."), QString(),
                 QStringLiteral("You will be asked to enter the time (in hundredths of a "
                                "second) you believe"),
                 QStringLiteral("the run started."), QString(),
                 QStringLiteral("Note:    You can add or subtract time."), QString(),
                 QStringLiteral("Dont worry if it is not correct, you may do this as many "
                                "times as you wish."),
                 QString(),
                 QStringLiteral("                      Do you want to enter the time now ?")}))
            return ReworkResult::Cancelled;
        const Integer base = BaseTimeZero(run.DataType);
        // The box opens showing the current offset relative to the base.
        const QString answer = InputBox(TimeOffsetPrompt(run), QStringLiteral("Graph Time Offset"),
                                        PlainText(run.TrailerC.TimeZero - base));
        if (answer.isEmpty())
            return ReworkResult::Cancelled;
        if (const std::optional<Integer> v = TimeOffsetFromAnswer(answer, run)) {
            Run reworked = run;
            // The stored time zero is absolute: base plus the entered offset.
            reworked.TrailerC.TimeZero = Integer(base + *v);
            return Store(run, reworked, path);
        }
        if (MsgBox(QStringLiteral("Invalid Time    ( ") + answer + QStringLiteral(" )"),
                   MsgButtons::RetryCancel, MsgIcon::None,
                   QStringLiteral("Info")) != MsgResult::Retry)
            return ReworkResult::Cancelled;
    }
}

void DeriveInputRpm(Run& run, const ShiftPoints& shifts) {
    const int gears = run.TrailerC.GearCount;
    const auto& ratio = run.TrailerA.GearRatio;
    // Stops at the sample array's end even if SampleCount claims more.
    for (int i = 1; i <= run.SampleCount && i <= MaxSamples; ++i) {
        RunSample& s = run.Samples[std::size_t(i)];
        // Each row that applies overwrites the one before it, so the highest gear whose change
        // lies before the sample wins, whatever order the changes were entered in.
        const struct {
            bool applies;
            float ratio;
        } rows[] = {
            {i <= shifts[1], ratio[1]},
            {i > shifts[1], ratio[2]},
            {gears >= 3 && i > shifts[2], ratio[3]},
            {gears >= 4 && i > shifts[3], ratio[4]},
            {gears >= 5 && i > shifts[4], ratio[5]},
            {gears == 6 && i > shifts[5], run.TrailerC.GearRatio6},
        };
        // Example with four gears and shifts 300, 600 and 900: sample 700 matches rows 2 and 3, so
        // ratio 3 wins. A product that does not fit 16 bits leaves the value from the row before,
        // or the stored input rpm.
        for (const auto& row : rows)
            if (row.applies)
                if (const std::optional<Integer> v = GearProduct(s.OutputRpm, row.ratio))
                    s.InputRpm = *v;
    }
}

ReworkResult RedoClutchRpm(Run& run, const QString& path, Integer setupGears,
                           const std::function<void()>& busy) {
    if (run.TrailerC.GearCount == 0)
        run.TrailerC.GearCount = setupGears; // kept with the run, and stored with the rework
    if (!AskYesNo(
            {QStringLiteral("This Function will Synthetically derive the Input Shaft RPM."),
             QString(),
             QStringLiteral("You will be asked to enter the time, in hundredths of a second "
                            "that each gear"),
             QStringLiteral("(only if you have more than one gear)change occurred. If you have "
                            "not written the "),
             QStringLiteral("times down , then press Cancel to escape, then go through the graph "
                            "and find what "),
             QStringLiteral("you believe to be the gear change points. Dont worry if it is not "
                            "correct, you "),
             QStringLiteral("may do this as many times as you wish."), QString(),
             QStringLiteral("It also requires that the gear ratios, exact to three decimal "
                            "places be entered"),
             QStringLiteral("in the Tez Software Setup Menu. This should already have been done"),
             QString(),
             QStringLiteral("                              Do you want to enter the times now ?")}))
        return ReworkResult::Cancelled;

    const int gears = run.TrailerC.GearCount;
    // A count outside 1 to 6, taken from the run or the setup, stops here before any shift time is
    // asked.
    if (gears < 1 || gears > 6) {
        // Neither the run nor the setup names its gears: there is no ratio to derive from.
        MsgBox(Lines({QStringLiteral("The number of gears must be from 1 to 6."), QString(),
                      QStringLiteral("Enter it in the Tez Software Setup Menu.")}),
               MsgButtons::OK, MsgIcon::Exclamation, QStringLiteral("Info"));
        return ReworkResult::Cancelled;
    }
    ShiftPoints shifts{};
    if (gears == 1) {
        if (!AskYesNo({QStringLiteral("As you only have one gear this will be applied to the "
                                      "entire run"),
                       QStringLiteral(" and no Shift time is required."), QString(),
                       QStringLiteral("                    Do you wish to continue ?")}))
            return ReworkResult::Cancelled;
        // Every sample is then at or before shift 1, so ratio 1 applies throughout.
        shifts[1] = run.SampleCount;
    }
    for (int k = 1; k <= 5; ++k) {
        // Shift k to k + 1 is asked only when there are at least k + 1 gears, and 5-6 only for
        // six: four gears ask three times.
        if (k <= 4 ? gears < k + 1 : gears != 6)
            continue;
        const std::optional<double> time = AskShiftTime(ShiftBoxes[k - 1]);
        if (!time)
            return ReworkResult::Cancelled;
        // Turns hundredths into an absolute sample: answer 786 with time zero 100 marks sample
        // 886.
        shifts[std::size_t(k)] = *time + run.TrailerC.TimeZero;
    }

    // Optional hook run before the derivation begins.
    if (busy)
        busy();
    // Derived on a copy, so a failed write leaves the samples in memory unchanged.
    Run reworked = run;
    DeriveInputRpm(reworked, shifts);
    return Store(run, reworked, path);
}

} // namespace tez::graph
