#pragma once
// How a host reads and writes the DPCD page's ranges. Pendrik's transport
// sends asynchronous link requests, Solvard's reads and writes in place; the
// page knows neither. A transport may throw std::exception: the page shows
// the message in an error box.
class DpcdPage;
struct DpcdRange;

class DpcdTransport {
public:
    virtual ~DpcdTransport() = default;

    // Read range.Length bytes from range.Start into range.View. The page has
    // checked that the range lies inside the DPCD space. The transport resets
    // the view (DpcdPage::ResetView) and may disable and enable the Refresh
    // buttons (DpcdPage::SetRefreshEnabled).
    virtual void Refresh(DpcdPage &page, DpcdRange &range) = 0;

    // Write the edited bytes of range.View (UHexEdit::ForEachChangedBlock)
    // and, as it sees fit, read the range back (DpcdPage::Refresh).
    virtual void WriteChanges(DpcdPage &page, DpcdRange &range) = 0;
};
