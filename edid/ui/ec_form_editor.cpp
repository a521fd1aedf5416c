/*
 * Wraps a TECForm for the library instance: the constructor makes the window, takes its tree, log
 * and change-dialog adapters, and points the window's four button closures at this object's own,
 * which are read at click time so the instance may set them later. Each forwarding method tests
 * form_ first, because a host may delete the embedded window and the QPointer then reads null.
 */
#include "edid/ui/ec_form_editor.h"

#include <QTimer>

#include "edid/ec_host.h"
#include "edid/ui/ec_form.h"
#include "edid/ui/ec_list_log_view.h"
#include "edid/ui/ec_tree_widget_view.h"
#include "platform/prompter.h"

ECFormEditor::ECFormEditor(kv::Prompter &prompter) : prompter_(prompter), form_(new TECForm(prompter))
{
    tree_ = form_->NewTreeView();
    log_ = form_->NewLogView();
    // Each dialog opening runs inside InEditorCall when the instance has set one, and directly
    // otherwise.
    dialog_ = form_->NewChangeDialogView([this](const std::function<void()> &open) {
        if (InEditorCall)
            InEditorCall(open);
        else
            open();
    });
    form_->OnLoadBlocks = [this](const QString &name) {
        if (OnLoadBlocks)
            OnLoadBlocks(name);
    };
    form_->OnSaveBlocks = [this](const QString &name) {
        if (OnSaveBlocks)
            OnSaveBlocks(name);
    };
    form_->OnWriteEDID = [this] {
        if (OnWriteEDID)
            OnWriteEDID();
    };
    form_->OnReadEDID = [this] {
        if (OnReadEDID)
            OnReadEDID();
    };
}

ECFormEditor::~ECFormEditor()
{
    // Deleting a null pointer does nothing, so a window its host already deleted is not deleted
    // again.
    delete form_.data();
}

ECTreeView *ECFormEditor::TreeView()
{
    return tree_.get();
}

ECLogView *ECFormEditor::LogView()
{
    return log_.get();
}

void ECFormEditor::SetCollection(ECCollection *collection)
{
    if (form_)
        form_->SetCollection(collection);
}

void ECFormEditor::BeginTreeUpdate()
{
    if (form_)
        form_->BeginTreeUpdate();
}

void ECFormEditor::EndTreeUpdate()
{
    if (form_)
        form_->EndTreeUpdate();
}

bool ECFormEditor::AttachToWindow(QWidget *host)
{
    return form_ && form_->AttachToWindow(host);
}

bool ECFormEditor::SetOptions(unsigned flags)
{
    return form_ && form_->SetOptions(flags);
}

void ECFormEditor::FitToHost()
{
    if (form_)
        form_->FitToHost();
}

void ECFormEditor::ShowFileProblem(int severity, const std::wstring &text)
{
    // Only the warning severity gives a warning box; any other value gives an error box, untitled
    // and with just an OK button.
    prompter_.message(severity == ECN_MSG_WARNING ? kv::PromptKind::Warning : kv::PromptKind::Error, QString(),
                      QString::fromStdWString(text), kv::PB_Ok);
}

void ECFormEditor::DeleteLater(std::function<void()> deleter)
{
    // With lifetime_ as the timer's context, Qt drops the queued deleter if this editor is
    // destroyed before the event loop gets to it.
    QTimer::singleShot(0, &lifetime_, std::move(deleter));
}

void ECInstallEditorFactory(kv::Prompter &prompter)
{
    ECSetEditorFactory([&prompter] { return std::make_unique<ECFormEditor>(prompter); });
}

TECForm *ECFormEditor::Form() const
{
    return form_.data();
}
