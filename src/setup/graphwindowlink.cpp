/*
 * Each opener wraps the graph window it gets in a DataGraphLink that lives only for the call, then
 * shows its dialog modally over that window.
 */
#include "setup/graphwindowlink.h"

#include "platform/windowkit.h"
#include "setup/customscaledialog.h"
#include "setup/visibleoptionsdialog.h"

namespace tez::setupform {

graph::GraphDialogs GraphWindowDialogs() {
    graph::GraphDialogs d;
    d.customScale = [](graph::DataGraph& g) {
        DataGraphLink link(g);
        return ShowCustomScale(link, &g);
    };
    d.visibleOptions = [](graph::DataGraph& g) {
        DataGraphLink link(g);
        kit::ShowModal<Visible_Options>(link, &g);
    };
    return d;
}

} // namespace tez::setupform
