// The connect log in the send box.
#include "connectlog.h"

#include "appstate.h"
#include "platform/dialog.h"
#include "resources/ids.h"

void connectLog(const std::string &text) { dlg_editReplaceSel(g_hMainDlg, IDC_SEND, text); }
