#include "precheck_messages.h"

#include "message_box.h"

int PrecheckMessage(HWND frame, const SetupContext* c, const char* key, const char* argument, UINT extraFlags) {
    if (IsSilent(*c)) return IDOK;
    return ShowIniMessageBox(frame, c->messageIni, "ERROR", key, "TITLE", MB_OK | MB_ICONEXCLAMATION | extraFlags,
                             argument, TRUE);
}

int PrecheckQuestion(HWND frame, const SetupContext* c, const char* key, const char* argument, UINT icon) {
    if (IsSilent(*c)) return IDNO;
    return ShowIniMessageBox(frame, c->messageIni, "ERROR", key, "TITLE", MB_YESNO | icon, argument, TRUE);
}
