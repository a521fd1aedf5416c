// What the library instance needs of an editor window, so that the core
// stays free of widgets: the window's views for the collection, the tree
// updates, embedding and options, and the closures of its buttons. The
// window library installs a factory once (ECSetEditorFactory); without one,
// instances are headless.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <string>

#include "edid/ec_view.h"

class ECCollection;
class QWidget;

class ECEditor {
public:
    virtual ~ECEditor() = default;

    virtual ECTreeView *TreeView() = 0;
    virtual ECLogView *LogView() = 0;
    virtual ECChangeDialogView *ChangeDialog() = 0; // may be null
    // Binds the collection shown; null before the collection goes away.
    virtual void SetCollection(ECCollection *collection) = 0;
    virtual void BeginTreeUpdate() = 0;
    virtual void EndTreeUpdate() = 0;
    // False unless the editor is not shown yet or already embedded.
    virtual bool AttachToWindow(QWidget *host) = 0;
    virtual bool SetOptions(unsigned flags) = 0;
    virtual void FitToHost() = 0;
    // A file problem as a message box; severity ECN_MSG_FILE_ERROR or ECN_MSG_WARNING.
    virtual void ShowFileProblem(int severity, const std::wstring &text) = 0;

    // Runs deleter from the event loop, unless this editor is gone by then.
    virtual void DeleteLater(std::function<void()> deleter) = 0;

    // Bound by the instance to its file and host handlers.
    std::function<void(const QString &fileName)> OnLoadBlocks;
    std::function<void(const QString &fileName)> OnSaveBlocks;
    std::function<void()> OnWriteEDID;
    std::function<void()> OnReadEDID;
    // Bound by the instance: runs a modal part of the editor (the
    // block-collection dialog) so that the instance outlives it.
    std::function<void(const std::function<void()> &)> InEditorCall;
};

using ECEditorFactory = std::function<std::unique_ptr<ECEditor>()>;

// Installs (or with an empty factory removes) the factory of editor windows.
void ECSetEditorFactory(ECEditorFactory factory);
// A new editor, or null when no factory is installed.
std::unique_ptr<ECEditor> ECCreateEditor();

// Option flags of EC_SetOptions.
inline constexpr unsigned EC_OPT_WRITE_BUTTON = 0x1;
inline constexpr unsigned EC_OPT_READ_BUTTON = 0x2;
inline constexpr unsigned EC_OPT_SHOW = 0x20000000u;
inline constexpr unsigned EC_OPT_HIDE = 0x40000000u;
inline constexpr unsigned EC_OPT_VISIBILITY_MASK = 0x60000000u;
