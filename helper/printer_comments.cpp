#include "printer_comments.h"

#include <cstring>
#include <cwchar>
#include <new>
#include <optional>
#include <set>
#include <vector>

#include "code_page_text.h"
#include "helper_context.h"
#include "helper_messages.h"
#include "mark_store.h"
#include "pair_table.h"
#include "win_handles.h"

namespace {

class PrinterHandle {
public:
    explicit PrinterHandle(const wchar_t* name) {
        PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
        if (!OpenPrinterW(const_cast<wchar_t*>(name), &handle_, &defaults)) handle_ = nullptr;
    }
    ~PrinterHandle() {
        if (handle_) ClosePrinter(handle_);
    }
    PrinterHandle(const PrinterHandle&) = delete;
    PrinterHandle& operator=(const PrinterHandle&) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_ = nullptr;
};

const wchar_t* TextOrEmpty(const wchar_t* text) { return text ? text : L""; }

}  // namespace

std::wstring ReadCommentText(const std::wstring& iniPath) {
    wchar_t text[kCommentTextSize] = {};
    GetPrivateProfileStringW(L"PRINTER", L"COMMENT", L"", text, kCommentTextSize, iniPath.c_str());
    return std::wstring(text, wcsnlen(text, kCommentTextSize));
}

bool LocalPrinters::Load() {
    block_.reset();
    count_ = 0;
    // The set may grow between the size query and the read: try a few times.
    for (int attempt = 0; attempt < 3; ++attempt) {
        DWORD needed = 0;
        DWORD count = 0;
        if (EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count)) return true;  // none
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0) return false;
        std::unique_ptr<uint64_t[]> block(new (std::nothrow) uint64_t[needed / sizeof(uint64_t) + 1]());
        if (!block) return false;
        if (EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, reinterpret_cast<BYTE*>(block.get()), needed, &needed,
                          &count)) {
            block_ = std::move(block);
            count_ = count;
            return true;
        }
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
    }
    return false;
}

namespace {

// The printer's level-2 record as the spooler holds it now, in `block`; null when unreadable.
const PRINTER_INFO_2W* ReadPrinterRecord(HANDLE printer, std::vector<uint64_t>* block) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        DWORD needed = 0;
        if (GetPrinterW(printer, 2, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER || !needed) {
            return nullptr;
        }
        block->assign(needed / sizeof(uint64_t) + 1, 0);
        if (GetPrinterW(printer, 2, reinterpret_cast<BYTE*>(block->data()), needed, &needed)) {
            return reinterpret_cast<const PRINTER_INFO_2W*>(block->data());
        }
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return nullptr;
    }
    return nullptr;
}

}  // namespace

CommentWrite ReplaceComment(const wchar_t* printer, const wchar_t* expected, const wchar_t* text) {
    PrinterHandle handle(printer);
    if (!handle.get()) return CommentWrite::NotOpened;
    // The listing may be seconds old: the record written back is read afresh, and its security
    // descriptor and device mode are left out (null leaves them as they are), so that the
    // comment is the only field this changes.
    std::vector<uint64_t> block;
    const PRINTER_INFO_2W* current = ReadPrinterRecord(handle.get(), &block);
    if (!current) return CommentWrite::Failed;
    if (std::wcscmp(TextOrEmpty(current->pComment), text) == 0) return CommentWrite::Unchanged;
    if (std::wcscmp(TextOrEmpty(current->pComment), expected) != 0) return CommentWrite::NotAsExpected;
    PRINTER_INFO_2W record = *current;
    record.pComment = const_cast<wchar_t*>(text);
    record.pSecurityDescriptor = nullptr;
    record.pDevMode = nullptr;
    return SetPrinterW(handle.get(), 2, reinterpret_cast<BYTE*>(&record), 0) ? CommentWrite::Written
                                                                             : CommentWrite::Failed;
}

namespace {

// The printers of saved comments that are gone: not listed, and the spooler does not know the
// name. One that only missed a listing is kept.
std::vector<std::wstring> GonePrinters(const MarkStore& store, const std::set<std::wstring>& listed) {
    std::vector<std::wstring> gone;
    for (const std::wstring& name : store.Printers()) {
        if (listed.count(name)) continue;
        PrinterHandle handle(name.c_str());
        if (!handle.get() && GetLastError() == ERROR_INVALID_PRINTER_NAME) gone.push_back(name);
    }
    return gone;
}

// A printer that shows a mark but has no saved comment under its name may have been renamed
// while marked: the saved comment of a gone printer with the same mark, driver and port moves
// to the new name.
std::optional<SavedComment> TakeRenamed(MarkStore& store, std::vector<std::wstring>& gone,
                                        const PRINTER_INFO_2W& printer, const std::wstring& comment) {
    for (auto it = gone.begin(); it != gone.end(); ++it) {
        std::optional<SavedComment> saved = store.Find(*it);
        if (!saved || saved->mark != comment || saved->driver.empty() ||
            saved->driver != TextOrEmpty(printer.pDriverName) || saved->port != TextOrEmpty(printer.pPortName)) {
            continue;
        }
        if (!store.Save(printer.pPrinterName, *saved)) return std::nullopt;
        store.Forget(*it);
        gone.erase(it);
        return saved;
    }
    return std::nullopt;
}

bool IsListed(HWND list, const PRINTER_INFO_2W& printer) {
    if (!printer.pDriverName || !printer.pPortName) return false;
    int row = 0;
    return FindPairRow(list, qz::WideToCodePage(printer.pDriverName).c_str(),
                       qz::WideToCodePage(printer.pPortName).c_str(), &row) != 0;
}

// One printer's round: marked when listed, its own comment back when not.
void ReconcilePrinter(HWND list, const std::wstring& text, MarkStore& store, std::vector<std::wstring>& gone,
                      const PRINTER_INFO_2W& printer) {
    const std::wstring name = printer.pPrinterName;
    const std::wstring comment = TextOrEmpty(printer.pComment);
    std::optional<SavedComment> saved = store.Find(name);
    if (!saved && !comment.empty()) saved = TakeRenamed(store, gone, printer, comment);
    if (!text.empty() && IsListed(list, printer)) {
        const SavedComment entry = {text, saved && comment == saved->mark ? saved->original : comment,
                                    TextOrEmpty(printer.pDriverName), TextOrEmpty(printer.pPortName)};
        if (comment == text) {
            // Entries of an older service learn the driver and port that find a renamed printer.
            if (saved && saved->mark == text && saved->driver.empty()) store.Save(name, entry);
            return;
        }
        // A mark of an earlier text keeps the comment it replaced. Without the saved comment the
        // mark could not be taken back: no mark then.
        if (!store.Save(name, entry)) return;
        ReplaceComment(name.c_str(), comment.c_str(), text.c_str());
    } else if (saved) {
        CommentWrite write = ReplaceComment(name.c_str(), saved->mark.c_str(), saved->original.c_str());
        if (write != CommentWrite::Failed && write != CommentWrite::NotOpened) store.Forget(name);
    } else if (!text.empty() && comment == text) {
        ReplaceComment(name.c_str(), text.c_str(), L"");
    }
}

}  // namespace

bool ReconcileMarks(HWND list, const std::wstring& text, const std::string& markKey) {
    LocalPrinters printers;
    if (!printers.Load()) return false;
    MarkStore store(markKey);
    std::set<std::wstring> listed;
    for (DWORD i = 0; i < printers.count(); ++i) {
        if (printers[i].pPrinterName) listed.insert(printers[i].pPrinterName);
    }
    std::vector<std::wstring> gone = GonePrinters(store, listed);
    for (DWORD i = 0; i < printers.count(); ++i) {
        if (printers[i].pPrinterName) ReconcilePrinter(list, text, store, gone, printers[i]);
    }
    // A saved comment whose printer is gone, and not renamed, is of no use any more.
    for (const std::wstring& name : gone) store.Forget(name);
    return true;
}

DWORD WINAPI PrinterWatchThread(void* param) {
    auto& context = *static_cast<HelperContext*>(param);
    // An older service kept its marks in its own service key, which goes when the service is
    // deleted: they move to the store that outlives it.
    MarkStore(context.markKey).TakeOver(context.olderMarkKey);
    std::wstring text = ReadCommentText(context.iniPath);
    // The first round comes at once: it takes back the marks a service that ended without its
    // stop left behind (the table starts empty).
    while (context.watchRun.load()) {
        ReconcileMarks(context.list, text, context.markKey);
        ULONGLONG roundEnd = GetTickCount64();
        WaitForSingleObject(context.watchEvent.get(), kWatchIntervalMs);
        // Changes that come sooner wait for the next round, which sees them all; the stop (which
        // sets the event as well) is not held up.
        for (ULONGLONG now = GetTickCount64(); context.watchRun.load() && now - roundEnd < kWatchRoundGapMs;
             now = GetTickCount64()) {
            WaitForSingleObject(context.watchEvent.get(), static_cast<DWORD>(kWatchRoundGapMs - (now - roundEnd)));
        }
    }
    // The window frees the context once it has this message: touch nothing after it.
    PostMessageA(context.window, WM_HELPER_WATCH_ENDED, 0, 0);
    return 0;
}

void StopPrinterWatch(HelperContext& context) {
    context.watchRun.store(false);
    SetEvent(context.watchEvent.get());
}
