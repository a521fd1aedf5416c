#include "edid/ui/ec_list_log_view.h"

#include "edid/ec_text.h"

void ECListLogView::Append(const std::wstring &text)
{
    if (!list_)
        return;
    auto lines = ECSplitLines(text);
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

void ECListLogView::SelectLastLine()
{
    if (!list_ || list_->count() == 0)
        return;
    list_->setCurrentRow(list_->count() - 1);
    list_->scrollToItem(list_->item(list_->count() - 1));
}
