#include "platform/qt_services.h"

#include "platform/services.h"
#include "platform/textrules.h"
#include "platform/windowkit.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QUrl>

namespace tez::platform {

namespace {

// Widens a box to show its whole title: its text (a port found, a file named) may matter as
// much as the message, and the window manager would cut a longer title short. The boxes size
// themselves from their layouts, whatever minimum width they are given, so the room is a
// spacer across the layout.
void KeepTitleWhole(QDialog& box, const QString& title) {
    QFont titleFont = box.font();
    titleFont.setBold(true);
    constexpr int TitleBarRoom = 100; // the window's icon and its three buttons
    auto* room = new QSpacerItem(QFontMetrics(titleFont).horizontalAdvance(title) + TitleBarRoom, 0,
                                 QSizePolicy::Minimum, QSizePolicy::Minimum);
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(room, grid->rowCount(), 0, 1, grid->columnCount());
    else if (QLayout* layout = box.layout())
        layout->addItem(room);
    else
        delete room;
}

} // namespace

MsgResult QtMessageBox::show(const MsgBoxRequest& r) {
    QMessageBox box;
    box.setWindowTitle(r.title);
    box.setText(QString(r.text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    switch (r.icon) {
    case MsgIcon::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    case MsgIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case MsgIcon::Exclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case MsgIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MsgIcon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    struct B {
        QMessageBox::StandardButton qt;
        MsgResult result;
    };
    std::vector<B> order;
    switch (r.buttons) {
    case MsgButtons::OK:
        order = {{QMessageBox::Ok, MsgResult::OK}};
        break;
    case MsgButtons::OKCancel:
        order = {{QMessageBox::Ok, MsgResult::OK}, {QMessageBox::Cancel, MsgResult::Cancel}};
        break;
    case MsgButtons::AbortRetryIgnore:
        order = {{QMessageBox::Abort, MsgResult::Abort},
                 {QMessageBox::Retry, MsgResult::Retry},
                 {QMessageBox::Ignore, MsgResult::Ignore}};
        break;
    case MsgButtons::YesNoCancel:
        order = {{QMessageBox::Yes, MsgResult::Yes},
                 {QMessageBox::No, MsgResult::No},
                 {QMessageBox::Cancel, MsgResult::Cancel}};
        break;
    case MsgButtons::YesNo:
        order = {{QMessageBox::Yes, MsgResult::Yes}, {QMessageBox::No, MsgResult::No}};
        break;
    case MsgButtons::RetryCancel:
        order = {{QMessageBox::Retry, MsgResult::Retry}, {QMessageBox::Cancel, MsgResult::Cancel}};
        break;
    }
    QMessageBox::StandardButtons all;
    for (const auto& b : order)
        all |= b.qt;
    box.setStandardButtons(all);
    const int def = std::clamp(r.defaultButton, 1, int(order.size())) - 1;
    box.setDefaultButton(order[def].qt);
    KeepTitleWhole(box, r.title);
    const int answer = kit::ExecModal(box);
    for (const auto& b : order)
        if (answer == b.qt)
            return b.result;
    // Closed with the window's close box: the way out the box offers.
    for (const auto& b : order)
        if (b.result == MsgResult::Cancel || b.result == MsgResult::No)
            return b.result;
    return order.front().result;
}

QString QtInputBox::ask(const QString& prompt, const QString& title, const QString& defaultText) {
    QInputDialog box(QApplication::activeWindow());
    box.setWindowTitle(title);
    box.setInputMode(QInputDialog::TextInput);
    box.setLabelText(QString(prompt).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    box.setTextValue(defaultText);
    // The box lays itself out only when first asked for its size; the room goes in that layout.
    box.minimumSizeHint();
    KeepTitleWhole(box, title);
    // What is typed here is stored one byte a character (a run number, a description) or read
    // as a number, as a text box of the program's windows is.
    auto* edit = box.findChild<QLineEdit*>();
    if (edit)
        kit::FilterTyping(edit, 0, true);
    if (kit::ExecModal(box) != QDialog::Accepted)
        return {};
    // The box's own copy of the text is told of a refused character's removal before it is
    // told of the edit that brought it, so the line itself is what holds the answer.
    return edit ? edit->text() : box.textValue();
}

void QtBeep::beep() {
    QApplication::beep();
}

int HostProcessorInfo::processorType() {
#if defined(__i386__)
    QFile f(QStringLiteral("/proc/cpuinfo"));
    if (f.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : f.readAll().split('\n')) {
            if (line.startsWith("cpu family")) {
                const int family = line.mid(line.indexOf(':') + 1).trimmed().toInt();
                return family >= 5 ? 586 : family * 100 + 86;
            }
        }
    }
#endif
    return 586;
}

void QtHelp::open(const QString& anchor) {
    const QFileInfo hlp(file_);
    const QString html =
        hlp.absolutePath() + QLatin1Char('/') + hlp.completeBaseName() + QStringLiteral(".html");
    if (!file_.isEmpty() && QFileInfo::exists(html)) {
        QUrl url = QUrl::fromLocalFile(html);
        if (!anchor.isEmpty())
            url.setFragment(anchor);
        if (QDesktopServices::openUrl(url))
            return;
    }
    MsgBox(QStringLiteral("Help is not available: no help file to show was found at\r\n%1")
               .arg(file_.isEmpty() ? QStringLiteral("(none set)") : html),
           MsgButtons::OK, MsgIcon::Information, QStringLiteral("Help"));
}

} // namespace tez::platform
