// Names, private messages, control ids and timings of the printer helper service.
#pragma once

#include <windows.h>

constexpr const char* kHelperServiceName = "Orvik Quelbo Plus Helper";
constexpr const char* kHelperWindowClass = "ORVIK ZOVU TVHELPER CLASS";
constexpr const wchar_t* kMessageIniName = L"Pnxmsg.ini";
constexpr const wchar_t* kHelperLogName = L"usbhelper.log";
// The comments the marks replaced: in the suite's key, which neither a delete of the service nor
// its install again touches.
constexpr const char* kMarkStoreKey = "SOFTWARE\\Orvik\\Quelbo Plus\\Helper Marks";
constexpr long long kHelperLogMaxBytes = 1 << 20;
constexpr const wchar_t* kHelperLogPreviousSuffix = L".old";  // the log before the last one passed its bound

// The pair table, a list view on the hidden window.
constexpr int kPairTableId = 0x8064;
constexpr DWORD kPairTableStyle = 0x54018009;  // child, visible, clip siblings, tab stop, report, show selection, no sort header

// Posted to the hidden window by the worker threads when they end.
constexpr UINT WM_HELPER_PIPE_ENDED = 0x80C8;
constexpr UINT WM_HELPER_WATCH_ENDED = 0x80C9;

// The pipe: the service makes every instance there may be and serves them side by side (with its
// stop event, as many as the 64 handles one wait takes).
constexpr DWORD kPipeInstances = MAXIMUM_WAIT_OBJECTS - 1;
// With every instance taken, how long the longest-waiting client without a whole record keeps its
// instance; the library writes its record as soon as it has connected.
constexpr DWORD kBusyPipeGraceMs = 200;
constexpr DWORD kPipeBufferSize = 4096;
constexpr DWORD kPipeTimeoutMs = 1000;     // also how long a client may take to deliver its record

constexpr DWORD kWorkerStackSize = 16384;
constexpr DWORD kWatchIntervalMs = 15000;
// The least time between two rounds of the watcher: a client that changes the table without end
// (a pair sent and removed over and over) gets a round each time this has passed, no more.
constexpr DWORD kWatchRoundGapMs = 250;
constexpr DWORD kCommentTextSize = 512;
// More pairs than any PC has printer ports; records beyond it are refused.
constexpr int kMaxPairRows = 256;
// The least time between two lines about the full table.
constexpr DWORD kTableFullLogGapMs = 60000;

// Service status wait hints.
constexpr DWORD kStartWaitHint = 8000;
constexpr DWORD kStartWaitHint2 = 10000;
constexpr DWORD kStopWaitHint = 5000;
constexpr DWORD kShutdownWaitHint = 10000;
constexpr DWORD kCheckpointWrap = 99999;
