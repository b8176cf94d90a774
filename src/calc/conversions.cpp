/*
 * Runs the unit conversion dialog: eight conversion buttons above a value row that stays hidden
 * until a button is clicked. A button shows the row, empties both boxes and sets the left unit
 * caption. Through setLabel2 and Label2_Change, that caption then sets the matching right unit. An
 * event filter catches key releases in either box and passes them to Text1_KeyUp, which writes
 * ConvertTyped's text into the other box. The window opens modeless as a single window through
 * kit::Single, or modal as a local in ShowConversionsModal.
 */
#include "calc/conversions.h"

#include "calc/conversionrules.h"
#include "platform/windowkit.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tez::calc {

namespace {

constexpr int ClientWidthTwips = 6300;
constexpr int ClientHeightTwips = 2520;

// Two rows of four conversion buttons, the value row, the close button.
const kit::Control ConversionControls[] = {
    {.kind = kit::Kind::Button,
     .name = "Command1",
     .place = {120, 120, 1455, 495},
     .index = 0,
     .style = kit::Bold},
    {.kind = kit::Kind::Button,
     .name = "Command1",
     .place = {1650, 120, 1455, 495},
     .index = 1,
     .style = kit::Bold},
    {.kind = kit::Kind::Button,
     .name = "Command1",
     .place = {3180, 120, 1455, 495},
     .index = 2,
     .style = kit::Bold},
    {.kind = kit::Kind::Button,
     .name = "Command1",
     .place = {4710, 120, 1455, 495},
     .index = 3,
     .style = kit::Bold},
    {.kind = kit::Kind::Button,
     .name = "Command1",
     .place = {120, 690, 1455, 495},
     .index = 4,
     .style = kit::Bold},
    {.kind = kit::Kind::Button,
     .name = "Command1",
     .place = {1650, 690, 1455, 495},
     .index = 5,
     .style = kit::Bold},
    {.kind = kit::Kind::Button,
     .name = "Command1",
     .place = {3180, 690, 1455, 495},
     .index = 6,
     .style = kit::Bold},
    {.kind = kit::Kind::Button,
     .name = "Command1",
     .place = {4710, 690, 1455, 495},
     .index = 7,
     .style = kit::Bold},
    {.kind = kit::Kind::TextBox,
     .name = "Text1",
     .place = {120, 1380, 1500, 315},
     .index = 0,
     .style = kit::Hidden | kit::KeepCaret},
    {.kind = kit::Kind::Label,
     .name = "Label2",
     .place = {1680, 1410, 780, 255},
     .index = 0,
     .style = kit::Hidden},
    {.kind = kit::Kind::Label,
     .name = "Label3",
     .caption = "=",
     .place = {2520, 1410, 240, 255},
     .style = kit::Hidden | kit::Centred | kit::Bold},
    {.kind = kit::Kind::TextBox,
     .name = "Text1",
     .place = {2880, 1380, 1500, 315},
     .index = 1,
     .style = kit::Hidden | kit::KeepCaret},
    {.kind = kit::Kind::Label,
     .name = "Label2",
     .place = {4440, 1410, 780, 255},
     .index = 1,
     .style = kit::Hidden},
    {.kind = kit::Kind::Button,
     .name = "Cancel",
     .caption = "Cancel",
     .place = {2542, 1920, 1215, 375}},
};

const QColor Blue(0, 0, 160);

} // namespace

// The caption stays empty until a conversion button sets it.
Conversions::Conversions(QWidget* parent) : QDialog(parent) {
    kit::Single<Conversions>::adopt(this);
    setObjectName(QStringLiteral("Conversions"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(QString());
    setFixedSize(twipsToPixels(ClientWidthTwips), twipsToPixels(ClientHeightTwips));

    kit::MakeControls(this, ConversionControls);
    kit::SetColours(this, Blue);
    const auto table = ConversionTable();
    // All eight buttons share the name Command1 and are found by index 0 to 7. Each one takes its
    // caption from the matching table row, and its click passes that index on.
    for (int i = 0; i < 8; ++i) {
        auto* button = kit::Find<QPushButton>(this, "Command1", i);
        button->setText(table[std::size_t(i)].button);
        // A conversion button is no default: Enter in a box does nothing.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
    }
    for (int i = 0; i < 2; ++i) {
        Text1[i] = kit::Find<QLineEdit>(this, "Text1", i);
        // Key releases in a box reach eventFilter only because of this filter; without it, nothing
        // would be converted as the user types.
        Text1[i]->installEventFilter(this);
        Label2[i] = kit::Find<QLabel>(this, "Label2", i);
        kit::SetColours(Label2[i], QColor(), Qt::white);
    }
    Label3 = kit::Find<QLabel>(this, "Label3");
    kit::SetColours(Label3, QColor(), Qt::white);
    Cancel = kit::Find<QPushButton>(this, "Cancel");
    Cancel->setAutoDefault(false);
    connect(Cancel, &QPushButton::clicked, this, &Conversions::Cancel_Click);

    Form_Load();
}

Conversions::~Conversions() {
    kit::Single<Conversions>::release(this);
}

Conversions* Conversions::current() {
    return kit::Single<Conversions>::current();
}

// Stands in for a caption change event. Setting the left caption to "In" calls Label2_Change,
// which sets the right caption to "Cm". That second call's own Label2_Change sets "Cm" again, and
// the equality check ends the chain there.
void Conversions::setLabel2(int index, const QString& caption) {
    // Setting a caption it already has is no change.
    if (Label2[index]->text() == caption)
        return;
    Label2[index]->setText(caption);
    Label2_Change(index);
}

// Gives the first row's units, "Cu.In" and, through Label2_Change, "Cc", even though the value row
// is still hidden.
void Conversions::Form_Load() {
    setLabel2(0, ConversionTable()[0].leftUnit);
}

// Both boxes are emptied first, so values typed in the old units are not left under the new
// captions.
void Conversions::Command1_Click(int index) {
    for (int i = 0; i < 2; ++i) {
        Text1[i]->clear();
        Text1[i]->show();
        Label2[i]->show();
    }
    Label3->show();
    const Conversion& c = ConversionTable()[std::size_t(index)];
    setLabel2(0, c.leftUnit);
    setWindowTitle(c.caption);
}

// Always reads the left caption, whatever the index. A left caption that matches no row leaves the
// right caption as it is.
void Conversions::Label2_Change(int index) {
    if (const Conversion* c = ConversionOfLeftUnit(Label2[0]->text()))
        setLabel2(1, c->rightUnit);
}

// Runs on every key release, so the other box follows each keystroke; when ConvertTyped returns
// nothing, the other box keeps its text.
void Conversions::Text1_KeyUp(int index, int keyCode, int shift) {
    const std::optional<QString> other =
        ConvertTyped(index, Text1[index]->text(), Label2[0]->text(), Label2[1]->text());
    if (other)
        Text1[1 - index]->setText(*other);
}

// A modeless window is unloaded through kit::Single.
void Conversions::Cancel_Click() {
    if (isModal()) {
        // Shown by exec(): the caller's event loop ends, and the caller deletes the window.
        done(QDialog::Rejected);
        return;
    }
    kit::Single<Conversions>::unload();
}

// Modifier bits are 1 for Shift, 2 for Ctrl and 4 for Alt, so Ctrl+Shift gives 3. The event still
// goes on to QDialog::eventFilter, so the box receives it as usual.
bool Conversions::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyRelease)
        for (int i = 0; i < 2; ++i)
            if (watched == Text1[i]) {
                const auto* key = static_cast<QKeyEvent*>(e);
                int shift = 0;
                if (key->modifiers() & Qt::ShiftModifier)
                    shift |= 1;
                if (key->modifiers() & Qt::ControlModifier)
                    shift |= 2;
                if (key->modifiers() & Qt::AltModifier)
                    shift |= 4;
                Text1_KeyUp(i, key->key(), shift);
            }
    return QDialog::eventFilter(watched, e);
}

// The close event is accepted and then goes down the same path as Cancel, which picks done() or
// unload by modality.
void Conversions::closeEvent(QCloseEvent* e) {
    e->accept();
    Cancel_Click();
}

// Escape goes down the Cancel path instead of only hiding the dialog.
void Conversions::reject() {
    Cancel_Click();
}

// Reuses an open window if there is one, so its current conversion and values stay as they are.
void OpenConversions() {
    Conversions& w = kit::Single<Conversions>::open();
    w.show();
    w.raise();
    w.activateWindow();
}

// The window is a local that is destroyed when ExecModal returns, which is why Cancel_Click's
// modal branch only calls done().
void ShowConversionsModal(QWidget* parent) {
    kit::Single<Conversions>::unload();
    Conversions w(parent);
    kit::Find<QPushButton>(&w, "Cancel")->setText(QStringLiteral("Ok"));
    kit::ExecModal(w);
}

} // namespace tez::calc
