/*
 * Writes the engine's log into a QListWidget held by QPointer, so every call does nothing once the
 * list is gone. While the list's updates are off, SelectLastLine only marks the list with a
 * dynamic property, and Resume selects and scrolls to the last line once updates are back on.
 */
#include "edid/ui/ec_list_log_view.h"

#include "edid/ec_text.h"

void ECListLogView::Append(const std::wstring &text)
{
    if (!list_)
        return;
    auto lines = ECSplitLines(text);
    // Empty text still adds one blank row.
    if (lines.empty())
        lines.emplace_back();
    for (const auto &line : lines)
        list_->addItem(QString::fromStdWString(line));
}

int ECListLogView::LineCount() const
{
    return list_ ? list_->count() : 0;
}

void ECListLogView::DeleteFirstLine()
{
    if (list_ && list_->count() > 0)
        delete list_->takeItem(0);
}

namespace {
const char kSelectLastLine[] = "ecSelectLastLine";

void ShowLastLine(QListWidget *list)
{
    if (list->count() == 0)
        return;
    list->setCurrentRow(list->count() - 1);
    list->scrollToItem(list->item(list->count() - 1));
}
} // namespace

void ECListLogView::SelectLastLine()
{
    if (!list_)
        return;
    if (!list_->updatesEnabled())
        list_->setProperty(kSelectLastLine, true);
    else
        ShowLastLine(list_);
}

void ECListLogView::Resume(QListWidget *list)
{
    list->setUpdatesEnabled(true);
    if (list->property(kSelectLastLine).toBool()) {
        list->setProperty(kSelectLastLine, QVariant());
        ShowLastLine(list);
    }
}
