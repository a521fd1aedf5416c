// TfrmMain: the Main page's handlers keep their names here and forward to
// the page object.
#include "console/ui/form_guimain.h"
#include "console/ui/main_page.h"

// Each forward dereferences MainPage, so the page must exist before any of these runs.
// TMainPage::Connect binds the page's clicked signals back to these members through member
// pointers, so a click goes from the page to the window and then back to the page.
void TfrmMain::rbActiveVideoClick() { MainPage->rbActiveVideoClick(); }
void TfrmMain::rbPredefOutputClick() { MainPage->rbPredefOutputClick(); }
void TfrmMain::btnSetOutputClick() { MainPage->btnSetOutputClick(); }
void TfrmMain::btnLinkTrainingClick() { MainPage->btnLinkTrainingClick(); }
void TfrmMain::btnUpdateLinkStatusClick() { MainPage->btnUpdateLinkStatusClick(); }
void TfrmMain::btnSetOutputLevelsClick() { MainPage->btnSetOutputLevelsClick(); }
void TfrmMain::btnSetAUXChannelOutputLevelClick() { MainPage->btnSetAUXChannelOutputLevelClick(); }
void TfrmMain::btnFLTPowerSaveEntryClick() { MainPage->btnFLTPowerSaveEntryClick(); }
void TfrmMain::btnFLTPowerSaveExitClick() { MainPage->btnFLTPowerSaveExitClick(); }
void TfrmMain::btnFLTFastLinkTrainingClick() { MainPage->btnFLTFastLinkTrainingClick(); }
void TfrmMain::rbFramingNormalClick() { MainPage->rbFramingNormalClick(); }
void TfrmMain::rbFramingEnhancedClick() { MainPage->rbFramingEnhancedClick(); }
void TfrmMain::rbFramingChangeAutoClick() { MainPage->rbFramingChangeAutoClick(); }
// Connect binds no button to this one or to edtNumberFilter; they are plain forwards for callers
// of the window.
void TfrmMain::UpdateLinkStatus() { MainPage->UpdateLinkStatus(); }
void TfrmMain::btnUpdateAudioStatusClick() { MainPage->btnUpdateAudioStatusClick(); }
void TfrmMain::btnAUXTestClick() { MainPage->btnAUXTestClick(); }
void TfrmMain::btnAUXCopyClick() { MainPage->btnAUXCopyClick(); }
// Stays const because it only asks the page, which decides whether the key may go into a number
// field.
bool TfrmMain::edtNumberFilter(QChar key) const { return MainPage->edtNumberFilter(key); }
