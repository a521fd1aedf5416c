/*
 * Builds the operator-feedback dialog with fixed pixel geometry. SetUp fills in the test name and
 * up to three message lines, and chooses which buttons are shown and which result tag each one
 * carries. Every show then resizes the dialog to fit its texts and places the controls. A click
 * ends the dialog with the clicked button's tag, which is stored as a "Tag" property.
 */
#include "cts/ui/operator_input.h"

#include "cts/text_lines.h"
#include "platform/cp1252.h"
#include "platform/prompter.h"

#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

namespace {

// Pixel sizes. kTextLeft leaves a column for the "?" mark to the left of all the texts.
constexpr int kMargin = 8;
constexpr int kTextLeft = 64;
constexpr int kPanelTop = 50;
constexpr int kButtonWidth = 100;
constexpr int kButtonHeight = 27;
constexpr int kMinClientWidth = 330;
// Everything but the message panel: its top, the gap, buttons, margin.
constexpr int kFixedHeight = 93;

// The tag is kept as a dynamic property so that Tag can read it back; the clicked button's tag
// becomes the modal result.
void SetTag(QPushButton *button, int tag) { button->setProperty("Tag", tag); }

} // namespace

TOperatorInput::TOperatorInput(kv::Prompter &prompter, QWidget *parent) : QDialog(parent), Prompter(prompter)
{
    setObjectName(QStringLiteral("OperatorInput"));
    setWindowTitle(QStringLiteral("Operator feedback required"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    LB_Mark = new QLabel(QStringLiteral("?"), this);
    LB_Mark->setObjectName(QStringLiteral("LB_Mark"));
    QFont big = LB_Mark->font();
    big.setPixelSize(48);
    big.setBold(true);
    LB_Mark->setFont(big);
    LB_Mark->setAlignment(Qt::AlignCenter);
    // The mark sits in the left column at x 8, with a width of 64 - 2*8 = 48.
    LB_Mark->setGeometry(kMargin, kMargin, kTextLeft - 2 * kMargin, 64);

    LB_Test = new QLabel(this);
    LB_Test->setObjectName(QStringLiteral("LB_Test"));
    LB_Requires = new QLabel(QStringLiteral("Requires operator feedback with message:"), this);
    LB_Requires->setObjectName(QStringLiteral("LB_Requires"));

    Panel4 = new QFrame(this);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    Panel4->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The message labels are stacked 21 px apart and inset 4 px in the panel. The width of 10 only
    // lasts until LayOut resizes them.
    auto line = [this](const char *name, int index) {
        auto *label = new QLabel(Panel4);
        label->setObjectName(QString::fromLatin1(name));
        label->setGeometry(4, 4 + index * kLineHeight, 10, kLineHeight);
        return label;
    };
    LB_Message = line("LB_Message", 0);
    LB_Message2 = line("LB_Message2", 1);
    LB_Message3 = line("LB_Message3", 2);

    auto button = [this](const char *name) {
        auto *b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(name));
        // With autoDefault off, no button becomes the dialog's default when it takes focus.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, b] { ResultClick(b); });
        return b;
    };
    BTN_Left = button("BTN_Left");
    BTN_Center = button("BTN_Center");
    BTN_Right = button("BTN_Right");
    for (QPushButton *b : {BTN_Left, BTN_Center, BTN_Right})
        SetTag(b, mrNo);
}

int TOperatorInput::Tag(const QPushButton *button) { return button->property("Tag").toInt(); }

bool TOperatorInput::SetUp(int mode, const std::string &testName, const std::string &message)
{
    // The panel's height comes from the number of lines; two lines give 2*21 + 8 = 50.
    const std::vector<std::string> lines = cts::SplitLines(message);
    Panel4->resize(Panel4->width(), static_cast<int>(lines.size()) * kLineHeight + 8);
    QLabel *shown[] = {LB_Message, LB_Message2, LB_Message3};
    for (size_t i = 0; i < 3; ++i)
        shown[i]->setText(i < lines.size() ? kv::fromCp1252(lines[i]) : QString());
    // The tags are reset on every call, so a tag from the previous mode cannot stay on a button.
    for (QPushButton *b : {BTN_Left, BTN_Center, BTN_Right})
        SetTag(b, mrNo);
    LB_Test->setText(QStringLiteral("Test '") + kv::fromCp1252(testName) + QStringLiteral("'"));
    switch (mode) {
    // Modes 4 and 7 show Pass (Yes) and Fail (No), and mode 6 shows only Proceed (Yes). The left
    // button is hidden in every valid mode.
    case 4:
    case 7:
        BTN_Left->hide();
        BTN_Center->setText(QStringLiteral("Pass"));
        SetTag(BTN_Center, mrYes);
        BTN_Center->show();
        BTN_Right->setText(QStringLiteral("Fail"));
        SetTag(BTN_Right, mrNo);
        BTN_Right->show();
        return true;
    case 6:
        BTN_Left->hide();
        BTN_Right->hide();
        BTN_Center->setText(QStringLiteral("Proceed"));
        SetTag(BTN_Center, mrYes);
        BTN_Center->show();
        return true;
    default:
        Prompter.error(QStringLiteral("Internal error: Invalid operator input mode (%1).").arg(mode));
        if (Terminate)
            Terminate();
        return false;
    }
}

void TOperatorInput::showEvent(QShowEvent *event)
{
    // Sizing runs before the base class handles the show, so the dialog appears at its final size.
    FormShow();
    QDialog::showEvent(event);
}

void TOperatorInput::FormShow()
{
    QFontMetrics metrics(font());
    int width = metrics.horizontalAdvance(LB_Test->text()) + 100;
    for (const QLabel *l : {LB_Message, LB_Message2, LB_Message3})
        width = std::max(width, metrics.horizontalAdvance(l->text()) + 120);
    width = std::max(width, kMinClientWidth);
    // The height adds 93 to the panel: the panel's top at 50, an 8 px gap, 27 px of buttons and an
    // 8 px margin.
    setFixedSize(width, Panel4->height() + kFixedHeight);
    LayOut(width);
}

void TOperatorInput::LayOut(int clientWidth)
{
    // For the minimum width of 330, the texts are 330 - 64 - 8 = 258 px wide.
    const int textWidth = clientWidth - kTextLeft - kMargin;
    LB_Test->setGeometry(kTextLeft, kMargin, textWidth, kLineHeight);
    LB_Requires->setGeometry(kTextLeft, kMargin + kLineHeight, textWidth, kLineHeight);
    Panel4->setGeometry(kTextLeft, kPanelTop, textWidth, Panel4->height());
    for (QLabel *l : {LB_Message, LB_Message2, LB_Message3})
        l->resize(textWidth - 8, kLineHeight);
    // Right-aligned: the shown buttons from the right edge leftwards.
    int right = clientWidth - kMargin;
    const int top = kPanelTop + Panel4->height() + kMargin;
    // At a width of 330 with two buttons shown, Fail goes to x 222 and Pass to x 116, leaving a
    // gap of 6 px between them.
    for (QPushButton *b : {BTN_Right, BTN_Center, BTN_Left}) {
        if (b->isHidden())
            continue;
        b->setGeometry(right - kButtonWidth, top, kButtonWidth, kButtonHeight);
        right -= kButtonWidth + 6;
    }
}

void TOperatorInput::ResultClick(QPushButton *button) { done(Tag(button)); }

// reject, which is called by Escape and by the close box, passes QDialog::Rejected (0), so it also
// answers No; tag results pass through unchanged.
void TOperatorInput::done(int result) { QDialog::done(result == 0 ? mrNo : result); }
