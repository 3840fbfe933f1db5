// Marking the local printers of listed (driver, port) pairs with the comment text of the
// message INI, and clearing the mark again.
#pragma once

#include <windows.h>
#include <winspool.h>

#include <cstdint>
#include <memory>
#include <string>

struct HelperContext;

// [PRINTER] COMMENT of the message INI; empty when absent.
std::string ReadCommentText(const std::string& iniPath);

// The local printers at level 2, in one block.
class LocalPrinters {
public:
    // False when the spooler could not list them.
    bool Load();
    DWORD count() const { return count_; }
    const PRINTER_INFO_2A& operator[](DWORD i) const { return printers()[i]; }

private:
    const PRINTER_INFO_2A* printers() const { return reinterpret_cast<const PRINTER_INFO_2A*>(block_.get()); }
    std::unique_ptr<uint64_t[]> block_;
    DWORD count_ = 0;
};

enum class CommentWrite { Written, Unchanged, NotAsExpected, NotOpened, Failed };

// Writes `text` as the comment of the printer that the (listed) record names when its comment,
// read afresh, is `expected`. The listing may be seconds old: the record written back is the
// fresh one, so the comment is the only field this changes.
CommentWrite ReplaceComment(const PRINTER_INFO_2A* printer, const char* expected, const char* text);

// Brings the local printers' comments in line with the pair table. A printer of a listed pair
// gets the text, once the comment it had is saved in the mark store (`markKey`); any other
// printer that still shows a mark of the service gets back the comment the mark replaced, and
// one that shows the text without a saved comment (a mark whose record was lost) gets an empty
// one. A comment someone set over a mark is left as it is. An empty text marks nothing.
// False when the printers cannot be listed.
bool ReconcileMarks(HWND list, const std::string& text, const std::string& markKey);

// The watcher, the one thread that changes printers while the service runs: a round of
// ReconcileMarks at its start, every 15 s, and at once when its event is set, until its run flag
// is cleared; then it posts WM_HELPER_WATCH_ENDED to the window.
DWORD WINAPI PrinterWatchThread(void* context);

// Clears the run flag and wakes the watcher.
void StopPrinterWatch(HelperContext& context);
