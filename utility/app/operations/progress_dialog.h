// The modal progress dialog (1004) that issues a batch's library calls with itself as the
// requester window and answers the phases, and its 1 x 1 host dialog (1017).
#pragma once

#include <windows.h>

#include <string>

#include "operation_list.h"

constexpr int IDD_PROGRESS = 1004;
constexpr int IDD_PROGRESS_HOST = 1017;

// Opens the host modally over `owner` with the batch; returns when the batch has completed.
void RunProgressHost(HWND owner, DeviceOperationList& list);

// Told each device's outcome when a batch's request for it has ended (1 done, 2 failed); the
// request dialogs listen, whose connects and disconnects run as batches too.
using OperationOutcomeListener = void (*)(uint64_t device, int result);
void SetOperationOutcomeListener(OperationOutcomeListener listener);

// Issues one operation into the open progress dialog; the library's answer (0: not queued).
int ExecuteDeviceOperation(HWND dialog, const DeviceOperation& operation, uint8_t batchKind);

