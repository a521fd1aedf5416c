// TMainPage: the page's controls with their names, captions and initial
// states, and the binding of their signals to the window's handlers.
#include "console/ui/main_page.h"

#include "console/ui/form_guimain.h"
#include "console/ui/main_page_widgets.h"
#include "platform/ui/lamp.h"
#include "platform/ui/drop_down_combo.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

using main_page_widgets::named;
using main_page_widgets::tight;

namespace {
// A captioned box of radio buttons in one row (or rows of `perRow`); the
// buttons are exclusive within the box.
QGroupBox *radioBox(const QString &caption, std::initializer_list<const char *> texts, int checked,
                    QRadioButton **out, int perRow = 8, QWidget *parent = nullptr)
{
    // The box is the buttons' parent, so Qt's automatic exclusivity keeps them exclusive within
    // this box only. out must have room for texts.size() pointers; a checked index outside the
    // list leaves every button unchecked.
    auto *box = new QGroupBox(caption, parent);
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(6, 0, 6, 2);
    grid->setVerticalSpacing(0);
    int i = 0;
    for (const char *text : texts) {
        out[i] = new QRadioButton(QLatin1String(text), box);
        out[i]->setChecked(i == checked);
        // Button i goes to row i / perRow, column i % perRow; with 10 texts and perRow 4, button 9
        // lands at row 2, column 1.
        grid->addWidget(out[i], i / perRow, i % perRow);
        ++i;
    }
    // Stretches the first column past the buttons so they stay packed on the left. Three texts
    // with perRow 8 stretch column 3; ten texts with perRow 8 fill columns 0 to 7, so column 8
    // stretches.
    grid->setColumnStretch(perRow < static_cast<int>(texts.size()) ? perRow : i, 1);
    return box;
}
} // namespace

// Sizes the label for the widest of the given texts plus its margin on both sides, so switching
// among those texts never changes its width. An empty list reserves only the margins.
void TMainPage::ReserveWidth(QLabel *label, const QStringList &texts)
{
    const QFontMetrics fm = label->fontMetrics();
    int widest = 0;
    for (const QString &text : texts)
        widest = std::max(widest, fm.horizontalAdvance(text));
    label->setMinimumWidth(widest + 2 * label->margin());
}

// Finds the widest glyph in chars and repeats it count times, giving a width sample no run of
// count of those characters can exceed. chars must not be empty, because chars[0] is the starting
// guess; on a tie the earlier character wins, since only a strictly wider one replaces it.
QString TMainPage::WidestRun(const QWidget *w, QLatin1String chars, int count)
{
    const QFontMetrics fm = w->fontMetrics();
    QChar widest = chars[0];
    for (QChar c : chars)
        if (fm.horizontalAdvance(c) > fm.horizontalAdvance(widest))
            widest = c;
    return QString(count, widest);
}

// Builds the connection row on top and the four columns of groups below, then binds the buttons.
// Connect must come last because it reads the button members that the Build calls set.
TMainPage::TMainPage(TfrmMain &form, kv::Prompter &prompter, QWidget *parent)
    : QWidget(parent), Form(form), Prompter(prompter)
{
    setObjectName(QStringLiteral("tbsMain"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->setSpacing(4);
    auto *connection = named(new QGroupBox(QStringLiteral("Device connection"), this), "gbDeviceConnection");
    auto *row = tight(new QHBoxLayout(connection), 6);
    row->addWidget(new QLabel(QStringLiteral("Serial port"), connection));
    cbComPort = named(new kv::DropDownComboBox(connection), "cbComPort");
    cbComPort->setMinimumWidth(260);
    row->addWidget(cbComPort);
    row->addSpacing(16);
    lblFWVersion = named(new QLabel(QStringLiteral("Firmware version: "), connection), "lblFWVersion");
    lblFWVersion->setMinimumWidth(220);
    row->addWidget(lblFWVersion);
    btnRefreshVersion = named(new QPushButton(connection), "btnRefreshVersion");
    btnRefreshVersion->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    btnRefreshVersion->setToolTip(QStringLiteral("Refresh version number"));
    // Stays hidden until a connection succeeds; the window's cbComPortChange shows it after
    // reading the firmware version and hides it again on a disconnect.
    btnRefreshVersion->hide();
    row->addWidget(btnRefreshVersion);
    row->addStretch(1);
    btnUpdateFirmware = named(new QPushButton(QStringLiteral("Update firmware..."), connection), "btnUpdateFirmware");
    row->addWidget(btnUpdateFirmware);
    outer->addWidget(connection);

    // The groups scroll only when the window's fonts are larger than they
    // were laid out for.
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("sbMainGroups"));
    // Lets the content widget follow the viewport's size, so scroll bars appear only when the
    // content's minimum size is larger.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    groups = new QGridLayout(content);
    groups->setContentsMargins(0, 0, 0, 0);
    groups->setSpacing(4);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    // Four columns, each a stack of groups; the output lists and the AUX
    // test's results take the height left over.
    auto column = [this](int c, std::initializer_list<QGroupBox *> boxes, QGroupBox *grows) {
        auto *stack = new QVBoxLayout;
        stack->setSpacing(4);
        for (QGroupBox *box : boxes)
            stack->addWidget(box, box == grows ? 1 : 0);
        if (!grows)
            stack->addStretch(1);
        groups->addLayout(stack, 0, c);
    };
    QGroupBox *output = BuildOutput();
    column(0, {output}, output);
    column(1, {BuildLinkParameters(), BuildOutputLevel()}, nullptr);
    column(2, {BuildLinkStatus(), BuildAUXLevel(), BuildFastLinkTraining()}, nullptr);
    QGroupBox *auxTest = BuildAUXTest();
    column(3, {BuildAudioStatus(), auxTest}, auxTest);
    // Only the first and the last columns share spare width; the middle two keep their natural
    // width.
    groups->setColumnStretch(0, 1);
    groups->setColumnStretch(3, 1);
    Connect();
}

QGroupBox *TMainPage::BuildOutput()
{
    auto *box = named(new QGroupBox(QStringLiteral("Output"), this), "gbOutput");
    auto *v = tight(new QVBoxLayout(box), 2);
    rbActiveVideo = named(new QRadioButton(QStringLiteral("Use active video"), box), "rbActiveVideo");
    rbPredefOutput =
        named(new QRadioButton(QStringLiteral("Use one of the predefined outputs"), box), "rbPredefOutput");
    rbActiveVideo->setChecked(true);
    // Every radio button in this box has the box as parent, including the four predefined outputs.
    // This group therefore gives the two source buttons an exclusivity of their own, apart from
    // the outputs.
    auto *source = new QButtonGroup(box);
    source->addButton(rbActiveVideo);
    source->addButton(rbPredefOutput);

    // The colour depth belongs to active video; it shares its row.
    QRadioButton *bpc[3];
    // Index 2 starts the colour depth at 10 bits; these buttons are children of the inner box, so
    // they are exclusive only among themselves.
    auto *bits = radioBox(QStringLiteral("Bits per color"), {"6", "8", "10"}, 2, bpc, 8, box);
    rbBpc6 = named(bpc[0], "rbBpc6");
    rbBpc8 = named(bpc[1], "rbBpc8");
    rbBpc10 = named(bpc[2], "rbBpc10");
    auto *active = new QHBoxLayout;
    // Bottom alignment puts the radio button on the same line as the depth buttons, which sit
    // below their box's caption.
    active->addWidget(rbActiveVideo, 0, Qt::AlignBottom);
    active->addStretch(1);
    active->addWidget(bits);
    v->addLayout(active);

    auto *lists = new QVBoxLayout;
    lists->setContentsMargins(18, 0, 0, 0);
    lists->setSpacing(0);
    lists->addWidget(new QLabel(QStringLiteral("Timing"), box));
    lbTiming = named(new QListWidget(box), "lbTiming");
    lbTiming->setSelectionMode(QAbstractItemView::SingleSelection);
    lists->addWidget(lbTiming, 1);
    lists->addSpacing(2);
    lists->addWidget(new QLabel(QStringLiteral("Pattern"), box));
    lbPattern = named(new QListWidget(box), "lbPattern");
    lbPattern->setSelectionMode(QAbstractItemView::SingleSelection);
    lists->addWidget(lbPattern, 1);
    // Six rows each at the least.
    for (QListWidget *list : {lbTiming, lbPattern})
        list->setMinimumHeight(6 * (list->fontMetrics().height() + 1) + 2 * list->frameWidth());
    // Stretch 1 hands the column's spare height to the two lists, which split it evenly.
    v->addLayout(lists, 1);

    v->addWidget(rbPredefOutput);
    auto *predef = new QGridLayout;
    predef->setContentsMargins(18, 0, 0, 0);
    predef->setVerticalSpacing(0);
    rbIdle = named(new QRadioButton(QStringLiteral("Idle"), box), "rbIdle");
    rbD102 = named(new QRadioButton(QStringLiteral("Test pattern 1 (D10.2)"), box), "rbD102");
    rbTP2 = named(new QRadioButton(QStringLiteral("Test pattern 2"), box), "rbTP2");
    rbPRBS7 = named(new QRadioButton(QStringLiteral("PRBS7"), box), "rbPRBS7");
    rbIdle->setChecked(true);
    // A group of their own keeps the four outputs exclusive among themselves, apart from the
    // source buttons in the same box.
    auto *outputs = new QButtonGroup(box);
    int i = 0;
    for (QRadioButton *rb : {rbIdle, rbD102, rbTP2, rbPRBS7}) {
        outputs->addButton(rb);
        // The outputs start disabled, with Idle checked. They sit two per row: i = 0..3 gives
        // (0,0), (0,1), (1,0), (1,1).
        rb->setEnabled(false);
        predef->addWidget(rb, i / 2, i % 2);
        ++i;
    }
    // The empty third column takes the spare width, so the two columns of outputs stay on the
    // left.
    predef->setColumnStretch(2, 1);
    v->addLayout(predef);
    btnSetOutput = named(new QPushButton(QStringLiteral("Set"), box), "btnSetOutput");
    v->addWidget(btnSetOutput, 0, Qt::AlignRight);
    return box;
}

QGroupBox *TMainPage::BuildLinkParameters()
{
    auto *box = named(new QGroupBox(QStringLiteral("Link parameters"), this), "gbLinkParameters");
    auto *grid = tight(new QGridLayout(box));
    cbLaneSkew = named(new QCheckBox(QStringLiteral("Enable lane skew"), box), "cbLaneSkew");
    cbScrambling = named(new QCheckBox(QStringLiteral("Enable scrambling"), box), "cbScrambling");
    cbLaneSkew->setChecked(true);
    cbScrambling->setChecked(true);
    grid->addWidget(cbLaneSkew, 0, 0);
    grid->addWidget(cbScrambling, 0, 1);

    // One array serves each radio box in turn. Its pointers are named before the next radioBox
    // call overwrites them; the two-button boxes fill only rb[0] and rb[1].
    QRadioButton *rb[3];
    grid->addWidget(radioBox(QStringLiteral("Framing mode"), {"Auto", "Normal", "Enhanced"}, 0, rb, 8, box), 1, 0, 1, 2);
    rbFramingAuto = named(rb[0], "rbFramingAuto");
    rbFramingNormal = named(rb[1], "rbFramingNormal");
    rbFramingEnhanced = named(rb[2], "rbFramingEnhanced");
    grid->addWidget(radioBox(QStringLiteral("Clock mode"), {"Asynchronous", "Synchronous"}, 0, rb, 8, box), 2, 0, 1, 2);
    rbClockAsync = named(rb[0], "rbClockAsync");
    rbClockSync = named(rb[1], "rbClockSync");
    // Lanes and bit rate share row 3, one column each; the other radio boxes span both columns.
    grid->addWidget(radioBox(QStringLiteral("Number of lanes"), {"1", "2", "4"}, 0, rb, 8, box), 3, 0);
    rbLanes1 = named(rb[0], "rbLanes1");
    rbLanes2 = named(rb[1], "rbLanes2");
    rbLanes4 = named(rb[2], "rbLanes4");
    grid->addWidget(radioBox(QStringLiteral("Bit rate (Gbps)"), {"1.62", "2.70"}, 0, rb, 8, box), 3, 1);
    rbRate162 = named(rb[0], "rbRate162");
    rbRate270 = named(rb[1], "rbRate270");
    grid->addWidget(
        radioBox(QStringLiteral("Scrambler reset"), {"Auto", "FFFFh (DP)", "FFFEh (eDP ASSR)"}, 0, rb, 8, box), 4, 0,
        1, 2);
    rbScrResetAuto = named(rb[0], "rbScrResetAuto");
    rbScrResetDP = named(rb[1], "rbScrResetDP");
    rbScrResetEDP = named(rb[2], "rbScrResetEDP");
    // Index 1 starts the eDP framing change as Disabled, unlike the other boxes, which start on
    // their first choice.
    grid->addWidget(radioBox(QStringLiteral("eDP framing change"), {"Auto", "Disabled"}, 1, rb, 8, box), 5, 0);
    rbFramingChangeAuto = named(rb[0], "rbFramingChangeAuto");
    rbFramingChangeDisabled = named(rb[1], "rbFramingChangeDisabled");
    btnLinkTraining = named(new QPushButton(QStringLiteral("Link training"), box), "btnLinkTraining");
    // The button shares row 5 with the framing-change box, sitting at its bottom right.
    grid->addWidget(btnLinkTraining, 5, 1, Qt::AlignRight | Qt::AlignBottom);
    return box;
}

QGroupBox *TMainPage::BuildOutputLevel()
{
    auto *box = named(new QGroupBox(QStringLiteral("Output level"), this), "gbOutputLevel");
    auto *grid = tight(new QGridLayout(box));
    // rbSwing and rbPreEmphasis are filled by radioBox, so each needs room for the four texts
    // given; the loop below names them by index, e.g. rbSwing2 for 800 mVpp.
    grid->addWidget(
        radioBox(QStringLiteral("Voltage swing (mVpp)"), {"400", "600", "800", "1200"}, 0, rbSwing, 8, box), 0, 0, 1,
        2);
    grid->addWidget(radioBox(QStringLiteral("Pre-emphasis (dB)"), {"0", "3.5", "6.0", "9.5"}, 0, rbPreEmphasis, 8, box),
                    1, 0);
    for (int i = 0; i < 4; ++i) {
        rbSwing[i]->setObjectName(QStringLiteral("rbSwing%1").arg(i));
        rbPreEmphasis[i]->setObjectName(QStringLiteral("rbPreEmphasis%1").arg(i));
    }
    btnSetOutputLevels = named(new QPushButton(QStringLiteral("Set"), box), "btnSetOutputLevels");
    grid->addWidget(btnSetOutputLevels, 1, 1, Qt::AlignRight | Qt::AlignBottom);
    return box;
}

QGroupBox *TMainPage::BuildAUXLevel()
{
    auto *box = named(new QGroupBox(QStringLiteral("AUX channel output level"), this), "gbAUXLevel");
    auto *grid = tight(new QGridLayout(box));
    grid->setVerticalSpacing(0);
    const char *texts[] = {"200", "270", "400", "600", "800", "1200"};
    // Six levels in two rows of three: i = 4 ("800") goes to row 1, column 1. Index 3 ("600")
    // starts checked. Names come from the text, e.g. rbAUX600.
    for (int i = 0; i < 6; ++i) {
        rbAUXLevel[i] = new QRadioButton(QLatin1String(texts[i]), box);
        rbAUXLevel[i]->setObjectName(QStringLiteral("rbAUX%1").arg(QLatin1String(texts[i])));
        rbAUXLevel[i]->setChecked(i == 3);
        grid->addWidget(rbAUXLevel[i], i / 3, i % 3);
    }
    btnSetAUXChannelOutputLevel =
        named(new QPushButton(QStringLiteral("Set"), box), "btnSetAUXChannelOutputLevel");
    // The Set button spans both rows in column 3, and that column's stretch pushes it to the right
    // edge.
    grid->addWidget(btnSetAUXChannelOutputLevel, 0, 3, 2, 1, Qt::AlignRight | Qt::AlignBottom);
    grid->setColumnStretch(3, 1);
    return box;
}

QGroupBox *TMainPage::BuildFastLinkTraining()
{
    auto *box = named(new QGroupBox(QStringLiteral("Fast link training"), this), "gbFastLinkTraining");
    auto *grid = tight(new QGridLayout(box));
    btnFLTPowerSaveEntry = named(new QPushButton(QStringLiteral("Power save entry"), box), "btnFLTPowerSaveEntry");
    btnFLTPowerSaveExit = named(new QPushButton(QStringLiteral("Power save exit"), box), "btnFLTPowerSaveExit");
    btnFLTFastLinkTraining =
        named(new QPushButton(QStringLiteral("Fast link training"), box), "btnFLTFastLinkTraining");
    // Power save entry and exit share the first row; fast link training sits alone below them.
    grid->addWidget(btnFLTPowerSaveEntry, 0, 0);
    grid->addWidget(btnFLTPowerSaveExit, 0, 1);
    grid->addWidget(btnFLTFastLinkTraining, 1, 0);
    return box;
}

void TMainPage::Connect()
{
    // Each button is paired with the window member its click runs, 16 pairs in all; the other
    // controls are read by the handlers and not bound here.
    const std::pair<QAbstractButton *, void (TfrmMain::*)()> handlers[] = {
        {rbActiveVideo, &TfrmMain::rbActiveVideoClick},
        {rbPredefOutput, &TfrmMain::rbPredefOutputClick},
        {btnSetOutput, &TfrmMain::btnSetOutputClick},
        {btnLinkTraining, &TfrmMain::btnLinkTrainingClick},
        {btnUpdateLinkStatus, &TfrmMain::btnUpdateLinkStatusClick},
        {btnSetOutputLevels, &TfrmMain::btnSetOutputLevelsClick},
        {btnSetAUXChannelOutputLevel, &TfrmMain::btnSetAUXChannelOutputLevelClick},
        {btnFLTPowerSaveEntry, &TfrmMain::btnFLTPowerSaveEntryClick},
        {btnFLTPowerSaveExit, &TfrmMain::btnFLTPowerSaveExitClick},
        {btnFLTFastLinkTraining, &TfrmMain::btnFLTFastLinkTrainingClick},
        {rbFramingNormal, &TfrmMain::rbFramingNormalClick},
        {rbFramingEnhanced, &TfrmMain::rbFramingEnhancedClick},
        {rbFramingChangeAuto, &TfrmMain::rbFramingChangeAutoClick},
        {btnUpdateAudioStatus, &TfrmMain::btnUpdateAudioStatusClick},
        {btnAUXTest, &TfrmMain::btnAUXTestClick},
        {btnAUXCopy, &TfrmMain::btnAUXCopyClick},
    };
    // The lambdas call the window, not the page. The page is still the connection's context, so
    // every binding ends when the page is destroyed.
    TfrmMain *form = &Form;
    for (const auto &[button, handler] : handlers)
        connect(button, &QAbstractButton::clicked, this, [form, h = handler] { (form->*h)(); });
}
