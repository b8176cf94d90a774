// Opens the graph's display options dialog or its custom scale dialog over a stand-in graph
// that prints what the dialogs ask of it, so a person can look at them and click through.
//
//   tez_show_display_dialogs options [dataType] [car]
//   tez_show_display_dialogs scale [x] [y]

#include "core/state.h"
#include "platform/qt_services.h"
#include "platform/services.h"
#include "setup/customscaledialog.h"
#include "setup/visibleoptionsdialog.h"

#include <QApplication>
#include <QTextStream>

using namespace tez;

namespace {

// Implements the graph link by printing each request as a "graph: " line on standard output, with
// a fixed 12000 by 9000 twip outer size.
class PrintingGraph : public setupform::GraphLink {
public:
    QString analogCaption(int k) const override {
        // Index 0 is empty so channels 1 to 8 index the table directly; k outside 0..8 reads past
        // it.
        static const char* const names[9] = {"",      "Oil",   "Fuel Prs", "Boost", "TPS",
                                             "AFR 1", "AFR 2", "Trans T",  "Water"};
        return QString::fromLatin1(names[k]);
    }
    void ChanaleEnable() override { say("ChanaleEnable"); }
    void keepImage() override { say("keepImage"); }
    void DrawTrend() override { say("DrawTrend"); }
    void OverLayDraw() override { say("OverLayDraw"); }
    void TimeLine() override { say("TimeLine"); }
    double outerWidthTwips() const override { return 12000; }
    double outerHeightTwips() const override { return 9000; }
    void setCanvasSize(double w, double h) override {
        say(QStringLiteral("setCanvasSize %1 x %2 twips").arg(w).arg(h));
    }
    void setScaleCaption(const QString& c) override { say("setScaleCaption " + c); }

private:
    // Qt::endl flushes, so each line shows while the dialog is still open.
    static void say(const QString& s) { QTextStream(stdout) << "graph: " << s << Qt::endl; }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    platform::installQtServices();
    const QStringList args = app.arguments();
    // With no argument the options dialog opens; any word other than "scale" opens it too.
    const QString which = args.value(1, QStringLiteral("options"));
    PrintingGraph graph;
    Setup.EngineVisible = Setup.MphVisible = True;
    for (int k = 1; k <= 4; ++k)
        Setup.AnalogVisible[std::size_t(k)] = True;
    // All 25 channels start at magnification 1, so the Slip magnification of 9 and the offset of
    // 40 set next are the only values that differ.
    for (int i = 0; i < 25; ++i)
        Setup.ChannelMagnify[std::size_t(i)] = 1;
    Setup.ChannelMagnify[Chan::Slip] = 9;
    Setup.ChannelOffset[Chan::Exhaust1 + 2] = 40;
    if (which == QLatin1String("scale")) {
        // A non-numeric argument gives 0; the defaults are 3 and 2.
        Setup.CustomScaleX = Byte(args.value(2, QStringLiteral("3")).toInt());
        Setup.CustomScaleY = Byte(args.value(3, QStringLiteral("2")).toInt());
        setupform::CustomScale d(graph);
        d.show();
        // The dialog's exec result becomes the exit code, 1 when accepted and 0 when rejected.
        return d.exec();
    }
    DataType = Integer(args.value(2, QStringLiteral("43")).toInt());
    // The car layout is chosen when "car" appears anywhere in the arguments.
    Setup.VehicleType = args.contains(QStringLiteral("car")) ? 1 : 0;
    setupform::Visible_Options d(graph);
    d.show();
    return d.exec();
}
