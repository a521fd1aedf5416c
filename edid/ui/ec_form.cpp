/*
 * Drives the editor's main form: a tree of entries, a details panel whose editor depends on the
 * entry's kind, a hex view of the blocks, and a log. A change of tree selection reaches
 * ShowNodeDetails, which shows the matching editor and records the shown input. Set, from the
 * button or from Return in an editor, converts that input with ECInputValue and applies it inside
 * EditTree. EditTree suspends tree updates through the counted BeginTreeUpdate and ResumeTree,
 * then shows the details again. Handlers run their work through Guarded, which turns exceptions
 * into error prompts, and most of them return early unless Active.
 */
#include "edid/ui/ec_form.h"

#include <QCursor>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "edid/ec_editor.h"

#include "edid/ec_collection.h"
#include "edid/ec_entry.h"
#include "edid/ec_text.h"
#include "edid/ui/change_collection_dlg.h"
#include "edid/ui/ec_list_log_view.h"
#include "edid/ui/ec_qmenu.h"
#include "edid/ui/ec_tree_widget_view.h"
#include "edid/ui/txt_field.h"
#include "platform/prompter.h"

namespace {

// All three fields must match, so a change to the text, the choice or the check mark counts as new
// input.
bool SameInput(const ECInput &a, const ECInput &b)
{
    return a.Text == b.Text && a.Index == b.Index && a.Checked == b.Checked;
}

} // namespace

TECForm::~TECForm()
{
    destroying_ = true;
    Collection = nullptr;
    // Removing the filter stops the host's later events from reaching a destroyed form.
    if (HostWindow)
        HostWindow->removeEventFilter(this);
}

std::unique_ptr<ECTreeWidgetView> TECForm::NewTreeView()
{
    auto view = std::make_unique<ECTreeWidgetView>(LV_EDID_tree);
    // The view may call back after the form is gone; the QPointer turns such a call into nothing.
    QPointer<TECForm> self(this);
    view->OnItemDeleting = [self](QTreeWidgetItem *item) {
        if (self)
            self->ItemDeleting(item);
    };
    return view;
}

std::unique_ptr<ECListLogView> TECForm::NewLogView()
{
    return std::make_unique<ECListLogView>(LB_Log);
}

std::unique_ptr<ECChangeDialogView> TECForm::NewChangeDialogView(
    std::function<void(const std::function<void()> &)> around)
{
    return ::NewChangeDialogView(ChangeDialog, std::move(around));
}

void TECForm::SetCollection(ECCollection *collection)
{
    Collection = collection;
    if (!collection) {
        shownItem_ = nullptr;
        HideEditors();
        HexView->Clear(); // it points into the blocks
    }
}

void TECForm::ItemDeleting(QTreeWidgetItem *item)
{
    // Forgets the shown item when it is deleted, so no stale item pointer stays recorded.
    if (item == shownItem_) {
        shownItem_ = nullptr;
        HideEditors();
    }
}

void TECForm::BeginTreeUpdate()
{
    // Nesting counter: only the outermost call suspends painting and tree signals, so selection
    // changes during a rebuild do not reach LV_EDID_treeChange. For example, Begin, Begin, Resume
    // leaves the count at 1 and the tree still suspended.
    if (treeUpdates_++ == 0) {
        LV_EDID_tree->setUpdatesEnabled(false);
        LV_EDID_tree->blockSignals(true);
        LB_Log->setUpdatesEnabled(false);
        // Blocks may go away until the view is refilled.
        HexView->BeginUpdate();
    }
}

void TECForm::ResumeTree()
{
    // The count never drops below zero, so an extra resume is ignored.
    if (treeUpdates_ > 0 && --treeUpdates_ == 0) {
        ECTreeWidgetView::DropStaleMarks(LV_EDID_tree);
        LV_EDID_tree->blockSignals(false);
        LV_EDID_tree->setUpdatesEnabled(true);
        ECListLogView::Resume(LB_Log);
    }
}

void TECForm::EndTreeUpdate()
{
    ResumeTree();
    // A nested end leaves the work to the outermost one.
    if (treeUpdates_ > 0)
        return;
    Guarded([this] { ShowSelected(); });
    RefreshHexView();
}

void TECForm::EditTree(const std::function<void()> &edit)
{
    std::exception_ptr error;
    {
        // The SuspendedTree scope closes before ShowSelected runs, and the caught error is held
        // until then so the scope still closes normally.
        const SuspendedTree suspended(*this);
        try {
            edit();
        } catch (...) {
            error = std::current_exception();
        }
    }
    // The details follow what the edit left, a failed one too.
    ShowSelected();
    if (error)
        std::rethrow_exception(error);
}

void TECForm::ShowSelected()
{
    if (!Active())
        return;
    if (ECEntry *node = SelectedNode())
        ShowNodeDetails(node);
    else
        HideEditors();
}

ECEntry *TECForm::SelectedNode() const
{
    return ECTreeWidgetView::NodeOf(LV_EDID_tree->currentItem());
}

// Never lets an exception escape: a std::exception shows its what() text, and anything else shows
// a generic message.
void TECForm::Guarded(const std::function<void()> &work)
{
    try {
        work();
    } catch (const std::exception &e) {
        prompter_.error(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        prompter_.error("Unexpected error");
    }
}

void TECForm::LV_EDID_treeChange(QTreeWidgetItem *item)
{
    if (!Active())
        return;
    ECEntry *node = ECTreeWidgetView::NodeOf(item);
    // An item with no entry, such as a null current item, clears the details.
    if (!node) {
        shownItem_ = nullptr;
        HideEditors();
        return;
    }
    Guarded([&] { ShowNodeDetails(node); });
}

void TECForm::HideEditors()
{
    // Hides all eight panels and editors; ShowNodeDetails then shows only those the kind needs.
    for (QWidget *w : {PNL_RW_Access, PNL_NumericValue, PNL_SetPanel, static_cast<QWidget *>(ED_General),
                       static_cast<QWidget *>(CH_Bit), static_cast<QWidget *>(CB_Selection), PNL_R_Access,
                       PNL_Editors})
        w->hide();
}

void TECForm::ShowTitle(ECEntry *node)
{
    std::wstring path = node->GetPath();
    const QFontMetrics metrics(LB_ValueName->font());
    // The label may be hidden with a stale width; the right side is not.
    const int room = std::max(1, rightSide_->contentsRect().width());
    auto title = [](const std::wstring &p) { return QString::fromStdWString(L"Details of \"" + p + L"\""); };
    QString text = title(path);
    // Drops leading path parts until the title fits. For example, "A/B/C" becomes "...B/C" and
    // then "...C"; once no slash remains, the text is used even if too wide.
    while (metrics.horizontalAdvance(text) > room) {
        const size_t slash = path.find(L'/');
        if (slash == std::wstring::npos)
            break;
        path.erase(0, slash + 1);
        text = title(L"..." + path);
    }
    LB_ValueName->setText(text);
    LB_ValueDetails->setText(text);
}

void TECForm::FillValueList(const std::wstring &lines)
{
    const auto rows = ECSplitLines(lines);
    VLE_ValueList->setRowCount(0);
    // Setting the count to zero first discards the old rows' items.
    VLE_ValueList->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const std::wstring &line = rows[r];
        std::wstring key = line, value;
        const size_t eq = line.find(L'=');
        // A line of exactly " = " gives an empty key and value rather than " " and " ". A line
        // without '=' is all key, and "Width=1920" splits at the first '='.
        if (line == L" = ") {
            key.clear();
        } else if (eq != std::wstring::npos) {
            key = line.substr(0, eq);
            value = line.substr(eq + 1);
        }
        VLE_ValueList->setItem(r, 0, new QTableWidgetItem(QString::fromStdWString(key)));
        VLE_ValueList->setItem(r, 1, new QTableWidgetItem(QString::fromStdWString(value)));
    }
}

void TECForm::ShowNodeDetails(ECEntry *node)
{
    if (!Active() || !node)
        return;
    const int flags = node->GetFlags();
    const int kind = flags & ECT_KIND_MASK;
    const bool readOnly = flags & ECT_READ_ONLY;
    const bool showChildren = flags & ECT_SHOW_CHILDREN;
    shownItem_ = ECTreeWidgetView::ItemOf(node);
    shownKind_ = kind;

    if (flags & ECT_QUICK_CONFIG) {
        BTN_QuickSetup->show();
        if (node->QuickConfig)
            node->QuickConfig(quickMenu_.get(), node, [self = QPointer<TECForm>(this)](ECEntry *picked) {
                if (self)
                    self->QuickConfigPicked(picked);
            });
        // The tree's context menu is offered only for quick-config entries.
        LV_EDID_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    } else {
        BTN_QuickSetup->hide();
        LV_EDID_tree->setContextMenuPolicy(Qt::NoContextMenu);
    }
    HideEditors();
    ShowTitle(node);
    LB_NewValueDetails->setText(node->GetHint().empty()
                                    ? QString("New Value:")
                                    : QString::fromStdWString(L"New Value (" + node->GetHint() + L"):"));

    auto current = [this](const std::wstring &text) {
        LB_CurrentVal->setText(QString::fromStdWString(L"Current Value = " + text));
    };
    const bool editable = kind != ECT_GROUP && kind != ECT_ACTION && kind != ECT_COMMAND;
    // The value panel appears for kinds from ECT_INT to ECT_LIST_TEXT other than groups, and for
    // commands. Editors are shown only for editable kinds that are not read-only.
    const bool withPanel = (kind >= ECT_INT && kind <= ECT_LIST_TEXT && kind != ECT_GROUP) ||
                           kind == ECT_COMMAND;
    BTN_SetValue->setText(kind == ECT_ACTION ? "Re-calculate" : "Set");

    switch (kind) {
    case ECT_INT:
        ED_Numeric->setText(QString::fromStdWString(node->GetValue().Text));
        PNL_NumericValue->show();
        current(node->FormatInt());
        break;
    case ECT_HEX:
        ED_Numeric->setText(QString::fromStdWString(node->FormatInt()));
        PNL_NumericValue->show();
        current(node->FormatInt());
        break;
    case ECT_FLOAT:
        ED_General->setText(QString::fromStdWString(node->FormatReal()));
        ED_General->show();
        current(node->FormatReal());
        break;
    case ECT_TEXT:
        ED_General->setText(QString::fromStdWString(node->GetValue().Text));
        ED_General->show();
        current(node->FormatChoice());
        break;
    case ECT_BIT:
        CH_Bit->setChecked(node->GetValue().IsTrue());
        CH_Bit->setText(QString::fromStdWString(node->GetName() + node->GetFormat()));
        CH_Bit->show();
        current(node->FormatBit());
        break;
    case ECT_LIST:
    case ECT_LIST_TEXT: {
        const ECVariant value = node->GetValue();
        {
            // The blocker keeps the refill and the index change from firing the combo's signals.
            const QSignalBlocker block(CB_Selection);
            CB_Selection->clear();
            for (const auto &line : ECSplitLines(node->GetFormat()))
                CB_Selection->addItem(QString::fromStdWString(line));
            const int choice = ECShownChoice(node);
            // An out-of-range choice leaves nothing selected, and the current value is then shown
            // as "[INVALID]" followed by the raw text.
            CB_Selection->setCurrentIndex(choice >= 0 && choice < CB_Selection->count() ? choice : -1);
        }
        CB_Selection->show();
        if (CB_Selection->currentIndex() < 0)
            current(L"[INVALID] " + value.Text);
        else
            current(node->FormatChoice());
        break;
    }
    case ECT_GROUP:
        FillValueList(node->GetValue().Text);
        PNL_R_Access->show();
        break;
    case ECT_ACTION:
    case ECT_COMMAND:
        current(node->GetValue().Text);
        break;
    default:
        break;
    }
    if (withPanel) {
        PNL_RW_Access->show();
        if (!readOnly) {
            PNL_SetPanel->show();
            if (editable)
                PNL_Editors->show();
        }
    }
    // Read after the editors are filled, this becomes the baseline that BTN_SetValueClick compares
    // against to skip unchanged input.
    shownInput_ = CurrentInput();

    // Repaint only: running pending events here could re-enter a handler.
    LV_EDID_tree->viewport()->update();

    // A group has already filled the list; other entries flagged to show children get their
    // summary in it.
    if (showChildren && PNL_R_Access->isHidden()) {
        VLE_ValueList->setRowCount(0);
        PNL_R_Access->show();
        FillValueList(node->GetSummary());
    }
}

ECInput TECForm::CurrentInput() const
{
    ECInput in;
    // Only the editor matching the shown kind is read; every other field keeps its default.
    switch (shownKind_) {
    case ECT_INT:
    case ECT_HEX:
        in.Text = ED_Numeric->text().toStdWString();
        break;
    case ECT_FLOAT:
    case ECT_TEXT:
        in.Text = ED_General->text().toStdWString();
        break;
    case ECT_BIT:
        in.Checked = CH_Bit->isChecked();
        break;
    case ECT_LIST:
    case ECT_LIST_TEXT:
        in.Index = CB_Selection->currentIndex();
        in.Text = CB_Selection->currentText().toStdWString();
        break;
    default:
        break;
    }
    return in;
}

void TECForm::BTN_SetValueClick()
{
    if (!Active())
        return;
    ECEntry *node = SelectedNode();
    // Read-only entries, or having no selection, ignore Set.
    if (!node || (node->GetFlags() & ECT_READ_ONLY))
        return;
    Guarded([&] {
        const int kind = node->GetKind();
        const ECInput input = CurrentInput();
        ECVariant value;
        switch (ECInputValue(kind, input, &value)) {
        case ECInputResult::NoValue:
            return;
        case ECInputResult::InvalidNumber:
            node->SendMessage(EC_MSG_ERROR, EC_INVALID_NUMBER_TEXT);
            return;
        case ECInputResult::InvalidReal:
            node->SendMessage(EC_MSG_ERROR, EC_INVALID_REAL_TEXT);
            return;
        case ECInputResult::Value:
            break;
        }
        // Confirming what is shown must not rewrite bits the text cannot show.
        const bool hasEditor = kind != ECT_ACTION && kind != ECT_COMMAND;
        if (hasEditor && SameInput(input, shownInput_))
            return;
        // The snapshot is taken before EditTree changes the value.
        Collection->SnapshotAll();
        EditTree([&] {
            node->SetValue(value);
            if (node->GetFlags() & ECT_RETHINK_ON_SET)
                node->CallRethinkFunction();
        });
    });
    // Runs even when Guarded caught an error, so the hex view matches whatever the edit left.
    RefreshHexView();
}

void TECForm::RefreshHexView()
{
    if (!Active())
        return;
    HexView->BeginUpdate();
    HexView->Clear();
    for (int i = 0; i < Collection->Count(); ++i) {
        const ECRootParser *block = Collection->GetParser(i);
        // Each block's Snapshot is passed beside its current Bytes.
        HexView->AddBlock(block->Snapshot.get(), block->Bytes.get());
    }
    HexView->EndUpdate();
}

void TECForm::SetFromEditor(QWidget *editor)
{
    BTN_SetValueClick();
    // Focus returns to the editor and its text is selected, so the next typing replaces it.
    editor->setFocus();
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->selectAll();
}

bool TECForm::eventFilter(QObject *watched, QEvent *event)
{
    // Only an attached form, with EmbedState 2, follows the host's size.
    if (watched == HostWindow && event->type() == QEvent::Resize && EmbedState == 2)
        FitToHost();
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == ED_Numeric || watched == ED_General || watched == CB_Selection) {
                SetFromEditor(static_cast<QWidget *>(watched));
                // Consumes Return and Enter so the editor or window does not handle them as well.
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool TECForm::AttachToWindow(QWidget *host)
{
    // Attaching is refused after SetOptions has shown the form on its own (EmbedState 3).
    // Attaching again moves the form to the new host and removes the filter from the old one.
    if (!host || (EmbedState != 0 && EmbedState != 2))
        return false;
    EmbedState = 2;
    if (HostWindow && HostWindow != host)
        HostWindow->removeEventFilter(this);
    setParent(host, Qt::Widget);
    // The host controls an attached form, so its Close button is hidden.
    BTN_Close->hide();
    HostWindow = host;
    host->installEventFilter(this);
    FitToHost();
    show();
    return true;
}

void TECForm::FitToHost()
{
    if (HostWindow)
        setGeometry(0, 0, HostWindow->width(), HostWindow->height());
}

bool TECForm::SetOptions(unsigned flags)
{
    BTN_WriteEDID->setVisible(flags & EC_OPT_WRITE_BUTTON);
    Bevel1->setVisible(flags & EC_OPT_WRITE_BUTTON);
    BTN_ReadEDID->setVisible(flags & EC_OPT_READ_BUTTON);
    switch (flags & EC_OPT_VISIBILITY_MASK) {
    case EC_OPT_SHOW:
        // Moves only from 0, so an attached form keeps EmbedState 2.
        if (EmbedState == 0)
            EmbedState = 3;
        show();
        break;
    case EC_OPT_HIDE:
        hide();
        break;
    default:
        break;
    }
    return true;
}

void TECForm::BTN_LoadBlocksClick()
{
    if (!OnLoadBlocks)
        return;
    const QString name = prompter_.openFileName(
        QString(), LoadFolder,
        "Korvane EDID Editor files (*.ECD *.ecd);;Binary EDID files (*.BIN *.bin);;Any file (*)");
    if (name.isEmpty())
        return;
    // The folder is remembered before the load, as the instance may be gone afterwards.
    LoadFolder = QFileInfo(name).absolutePath();
    // Last: the instance may be gone once the load has returned.
    Guarded([&] { OnLoadBlocks(name); });
}

void TECForm::BTN_SaveBlocksClick()
{
    if (!OnSaveBlocks)
        return;
    const QString name = prompter_.saveFileNameBySuffix(
        QString(), SaveFolder, "Korvane EDID Editor files (*.ECD *.ecd);;Binary files (*.BIN *.bin)",
        {"ECD", "BIN"});
    if (name.isEmpty())
        return;
    SaveFolder = QFileInfo(name).absolutePath();
    Guarded([&] { OnSaveBlocks(name); });
}

void TECForm::BTN_CloseClick()
{
    hide();
}

void TECForm::BTN_QuickSetupClick()
{
    // The menu opens 10 pixels above the cursor.
    QuickSetup->popup(QCursor::pos() - QPoint(0, 10));
}

void TECForm::QuickSetupPopup()
{
    // Snapshots the collection as the menu opens, before a pick changes any value.
    if (Active())
        Guarded([this] { Collection->SnapshotAll(); });
}

void TECForm::QuickConfigPicked(ECEntry *node)
{
    if (!Active() || !node)
        return;
    Guarded([&] {
        // Inside EditTree, the tree is suspended while the rethink and re-evaluation run, and the
        // details are refreshed afterwards, even on failure.
        EditTree([&] {
            node->CallRethinkFunction();
            node->ReevaluateAll();
        });
    });
    RefreshHexView();
}
