// The editor window as the library instance sees it. The instance owns
// this object and its adapters; the window itself may be deleted by a host
// it is embedded in, so everything reaches it through QPointers.
#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

#include "edid/ec_editor.h"

class TECForm;
class ECTreeWidgetView;
class ECListLogView;
namespace kv {
class Prompter;
}

class ECFormEditor : public ECEditor {
public:
    explicit ECFormEditor(kv::Prompter &prompter);
    ~ECFormEditor() override;

    ECTreeView *TreeView() override;
    ECLogView *LogView() override;
    ECChangeDialogView *ChangeDialog() override { return dialog_.get(); }
    void SetCollection(ECCollection *collection) override;
    void BeginTreeUpdate() override;
    void EndTreeUpdate() override;
    bool AttachToWindow(QWidget *host) override;
    bool SetOptions(unsigned flags) override;
    void FitToHost() override;
    void ShowFileProblem(int severity, const std::wstring &text) override;
    void DeleteLater(std::function<void()> deleter) override;

    // Null once a host has deleted it.
    TECForm *Form() const;

private:
    kv::Prompter &prompter_;
    QPointer<TECForm> form_;
    std::unique_ptr<ECTreeWidgetView> tree_;
    std::unique_ptr<ECListLogView> log_;
    std::unique_ptr<ECChangeDialogView> dialog_;
    QObject lifetime_; // context of deferred calls, gone with this editor
};

// Makes EC_Create with EC_MODE_EDITOR build editor windows whose boxes and
// file dialogs go through prompter (which must outlive every instance).
void ECInstallEditorFactory(kv::Prompter &prompter);
