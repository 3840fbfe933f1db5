// Marking the local printers of listed (driver, port) pairs with the comment text of the
// message INI, and clearing the mark again. Printers are read and written through the wide
// spooler calls, so that names, comments and every other field keep characters that no code
// page has.
#pragma once

#include <windows.h>
#include <winspool.h>

#include <cstdint>
#include <memory>
#include <string>

struct HelperContext;

// [PRINTER] COMMENT of the message INI; empty when absent.
std::wstring ReadCommentText(const std::wstring& iniPath);

// The local printers at level 2, in one block.
class LocalPrinters {
public:
    // False when the spooler could not list them.
    bool Load();
    DWORD count() const { return count_; }
    const PRINTER_INFO_2W& operator[](DWORD i) const { return printers()[i]; }

private:
    const PRINTER_INFO_2W* printers() const { return reinterpret_cast<const PRINTER_INFO_2W*>(block_.get()); }
    std::unique_ptr<uint64_t[]> block_;
    DWORD count_ = 0;
};

enum class CommentWrite { Written, Unchanged, NotAsExpected, NotOpened, Failed };

// Writes `text` as the comment of the named printer when its comment, read afresh, is
// `expected`. The listing may be seconds old: the record written back is the fresh one, so the
// comment is the only field this changes.
CommentWrite ReplaceComment(const wchar_t* printer, const wchar_t* expected, const wchar_t* text);

// Brings the local printers' comments in line with the pair table. A printer of a listed pair
// gets the text, once the comment it had is saved in the mark store (`markKey`); any other
// printer that still shows a mark of the service gets back the comment the mark replaced, and
// one that shows the text without a saved comment (a mark whose record was lost) gets an empty
// one. A printer renamed while marked finds its saved comment by its driver and port. A comment
// someone set over a mark is left as it is. An empty text marks nothing. The table holds names
// as the pipe records carry them, in the code page: a printer's driver and port are compared in
// that form. False when the printers cannot be listed.
bool ReconcileMarks(HWND list, const std::wstring& text, const std::string& markKey);

// The watcher, the one thread that changes printers while the service runs: it first takes over
// the marks an older service kept elsewhere, then runs a round of ReconcileMarks at once, every
// 15 s, and when its event is set, until its run flag is cleared; then it posts
// WM_HELPER_WATCH_ENDED to the window.
DWORD WINAPI PrinterWatchThread(void* context);

// Clears the run flag and wakes the watcher.
void StopPrinterWatch(HelperContext& context);
