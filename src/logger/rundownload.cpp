#include "logger/rundownload.h"

#include "core/launchers.h"
#include "core/loadfile.h"
#include "core/numtext.h"
#include "core/runfile.h"
#include "core/runindex.h"
#include "core/setupfile.h"
#include "core/state.h"
#include "logger/loggersettings.h"
#include "logger/runnaming.h"
#include "logger/seriallink.h"
#include "platform/services.h"

namespace tez {

using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;

namespace {

void tellUnknownType(int dataType) {
    Beep();
    MsgBox(QStringLiteral("The On Board Computer reports data type %1.\r\n\r\n"
                          "Data type %1 is not supported: nothing can be downloaded.")
               .arg(dataType),
           MsgButtons::OK, MsgIcon::Exclamation, QStringLiteral("Download Error"));
}

} // namespace

void ConfirmWheelDiameter() {
    const double diameter = Setup.WheelDiameter;
    const QString text =
        QStringLiteral("It is Essential that the Diameter of the Front Wheel is Entered.\r\n\r\n"
                       "    So the speed calculations are correct from the Download.\r\n"
                       "    The Front Wheel is ( ") +
        FormatNumber(diameter, QStringLiteral("#0.0 ")) +
        QStringLiteral(")inches in diameter.\r\n\r\n"
                       "    Is this Correct?\r\n");
    if (MsgBox(text, MsgButtons::YesNo, MsgIcon::None, QStringLiteral("Front Wheel Dimeter")) !=
        MsgResult::No)
        return;
    // A diameter of 0 would store every speed of the run as 0: a cancelled box keeps the
    // diameter there was, and an answer that is no diameter above 0 is asked for again.
    for (;;) {
        const QString answer = InputBox(QStringLiteral("Enter the new Wheel Diameter"),
                                        QStringLiteral("New Wheel Diameter"),
                                        FormatNumber(diameter, QStringLiteral("#0.0")));
        if (answer.trimmed().isEmpty())
            return;
        const double typed = LeadingNumber(answer);
        if (typed > 0) {
            Setup.WheelDiameter = static_cast<float>(typed);
            return;
        }
        Beep();
    }
}

AcquireOutcome AcquireRun(RawPeriods& raw, const AcquireView& view) {
    OperationCancelled = false;
    // Until the logger names its data type a time-out is no failure of the run; a type left
    // from an earlier attempt must not make it one.
    DataType = 0;
    OpenComPort();
    const bool portOpened = !OperationCancelled;
    CommPort().setInputLength(1);
    // The setup in memory must be the one on disk (the wheel diameter typed at the last
    // download is gone again).
    ReadSetup();
    if (!portOpened || !CommPort().isOpen()) {
        OperationCancelled = true; // whatever the setup dialog did meanwhile
        return AcquireOutcome::PortNotOpened;
    }
    if (OperationCancelled) {
        CloseComPort();
        return AcquireOutcome::SetupCancelled;
    }

    if (!ProbeLogger()) {
        TellLinkFault(NoReplyText, QStringLiteral("Download Error !"));
        CloseComPort();
        return AcquireOutcome::NoAnswer;
    }
    if (Setup.DisableWheelPrompt != 1)
        ConfirmWheelDiameter();

    const long timeOutsBefore = ReceiveTimeOuts();
    ReadLoggerSettings();
    // A logger that fell silent after the probe has named no data type: whatever the link
    // held stands in its place, and must not be reported as a type of the logger's.
    if (ReceiveTimeOuts() != timeOutsBefore) {
        if (ShapeOf(DataType).sampleCount == 0) {
            // It answered the probe and then said nothing at all.
            TellLinkFault(StoppedRespondingText, QStringLiteral("Download Error"));
            CloseComPort();
            return AcquireOutcome::NoAnswer;
        }
        // A byte of the settings went missing: the settings are incomplete, and reading on
        // would only end in a run that cannot be stored. Told as any give-up of the readers.
        GiveUpDownload();
        return AcquireOutcome::GaveUp;
    }
    const auto shape = ShapeOf(DataType);
    SampleCount = static_cast<Integer>(shape.sampleCount);
    TrailerC.TimeZero = static_cast<Integer>(shape.timeZero);
    if (DataType == 43)
        MsgBox(QStringLiteral(
                   "Please note this software will not support all the channels on your logger."),
               MsgButtons::OK, MsgIcon::Exclamation, QStringLiteral("Warning"));
    if (SampleCount <= 1) {
        tellUnknownType(DataType);
        CloseComPort();
        return AcquireOutcome::UnknownType;
    }

    if (view.readStarts)
        view.readStarts(SampleCount);
    const bool read = isSet(Setup.DownloadMode[1]) ? Block_Download(raw, view.progress)
                                                   : Byte_Download(raw, view.progress);
    if (!read)
        return AcquireOutcome::GaveUp; // the reader told the user and closed the port
    if (view.status)
        view.status(QStringLiteral("Now checked data for errors"));

    ConvertSamples(raw);
    MapAnalogChannels();
    CloseComPort();
    return OperationCancelled ? AcquireOutcome::GaveUp : AcquireOutcome::Done;
}

std::optional<QString> AskRunTitle(const std::function<void()>& asking) {
    for (;;) {
        if (asking)
            asking();
        const QString proposal = ProposedRunTitle(LastRunDescription(), Now());
        const QString answer = InputBox(QStringLiteral("Enter Run Number?\r\n\r\n"
                                                       "This can be just a number (1) or number\r\n"
                                                       "and information (1 Western Nationals)."),
                                        QStringLiteral("Run Title"), proposal);
        if (answer.isEmpty()) {
            const MsgResult r = MsgBox(
                QStringLiteral("NO DATA will be Saved to Disk.\r\n\r\nDo You Wish To Continue"),
                MsgButtons::YesNo, MsgIcon::Exclamation, QStringLiteral("Data Warning"),
                2); // Enter keeps the run: dropping it takes a deliberate Yes
            if (r == MsgResult::Yes)
                return std::nullopt;
            continue;
        }
        if (IsRunTitle(answer))
            return answer;
    }
}

bool StoreNewRun(const QString& title, const QDateTime& now) {
    RunHeader = MakeRunHeader(now, title);
    DataFilePath = NewRunFilePath(now);
    InfoFilePath = InfoPathFor(DataFilePath);
    RewriteRunFile = false;
    while (!SaveDataFile()) {
        // The run exists only in memory: the user may free space or mend the folder and retry.
        const MsgResult r =
            MsgBox(QStringLiteral("The run could not be written to\r\n") + DataFilePath +
                       QStringLiteral("\r\n\r\nFix the disk or the Data folder "
                                      "and Retry, or Cancel to drop the run."),
                   MsgButtons::RetryCancel, MsgIcon::Critical, QStringLiteral("Save Error"));
        if (r != MsgResult::Retry)
            return false;
    }

    GraphOpenedWithRun = true;
    while (!AddToDataIndex()) {
        const MsgResult r = MsgBox(
            QStringLiteral("The run is saved as ") + DataFilePath.right(12) +
                QStringLiteral(", but the run index could not be written, so the run will not be "
                               "listed.\r\n\r\nFix the Data folder and Retry, or Cancel."),
            MsgButtons::RetryCancel, MsgIcon::Critical, QStringLiteral("Save Error"));
        if (r != MsgResult::Retry)
            break;
    }
    if (LoadFile::exists())
        LoadFile::instance().Data_File();
    return true;
}

bool AskToViewNewRun() {
    Beep();
    return MsgBox(QStringLiteral("The On Board Computer Data is now saved to Disk.\r\n\r\n"
                                 "You can now SWICH OFF The On Board Computer.\r\n\r\n\r\n"
                                 "         Do you want to View this download now ?\r\n"),
                  MsgButtons::YesNo, MsgIcon::None,
                  QStringLiteral("Download Saved")) == MsgResult::Yes;
}

void ViewNewRun() {
    if (!launchers().dataGraph)
        return;
    InfoFilePath = InfoPathFor(DataFilePath);
    launchers().dataGraph(); // loads DataFilePath, as GraphOpenedWithRun asks
    if (launchers().graphCaption)
        launchers().graphCaption(RunHeader.left(RunHeader.size() - 1));
}

} // namespace tez
