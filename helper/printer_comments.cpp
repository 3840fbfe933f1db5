#include "printer_comments.h"

#include <cstring>
#include <new>
#include <optional>
#include <set>
#include <vector>

#include "helper_context.h"
#include "helper_messages.h"
#include "mark_store.h"
#include "pair_table.h"
#include "win_handles.h"

namespace {

class PrinterHandle {
public:
    explicit PrinterHandle(const char* name) {
        PRINTER_DEFAULTSA defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
        if (!OpenPrinterA(const_cast<char*>(name), &handle_, &defaults)) handle_ = nullptr;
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

const char* TextOrEmpty(const char* text) { return text ? text : ""; }

}  // namespace

std::string ReadCommentText(const std::string& iniPath) {
    char text[kCommentTextSize] = {};
    GetPrivateProfileStringA("PRINTER", "COMMENT", "", text, sizeof text, iniPath.c_str());
    return std::string(text, strnlen(text, sizeof text));
}

bool LocalPrinters::Load() {
    block_.reset();
    count_ = 0;
    // The set may grow between the size query and the read: try a few times.
    for (int attempt = 0; attempt < 3; ++attempt) {
        DWORD needed = 0;
        DWORD count = 0;
        if (EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count)) return true;  // none
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0) return false;
        std::unique_ptr<uint64_t[]> block(new (std::nothrow) uint64_t[needed / sizeof(uint64_t) + 1]());
        if (!block) return false;
        if (EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, reinterpret_cast<BYTE*>(block.get()), needed, &needed,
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
const PRINTER_INFO_2A* ReadPrinterRecord(HANDLE printer, std::vector<uint64_t>* block) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        DWORD needed = 0;
        if (GetPrinterA(printer, 2, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER || !needed) {
            return nullptr;
        }
        block->assign(needed / sizeof(uint64_t) + 1, 0);
        if (GetPrinterA(printer, 2, reinterpret_cast<BYTE*>(block->data()), needed, &needed)) {
            return reinterpret_cast<const PRINTER_INFO_2A*>(block->data());
        }
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return nullptr;
    }
    return nullptr;
}

}  // namespace

CommentWrite ReplaceComment(const PRINTER_INFO_2A* printer, const char* expected, const char* text) {
    PrinterHandle handle(printer->pPrinterName);
    if (!handle.get()) return CommentWrite::NotOpened;
    // The listing may be seconds old: the record written back is read afresh, and its security
    // descriptor and device mode are left out (null leaves them as they are), so that the
    // comment is the only field this changes.
    std::vector<uint64_t> block;
    const PRINTER_INFO_2A* current = ReadPrinterRecord(handle.get(), &block);
    if (!current) return CommentWrite::Failed;
    if (std::strcmp(TextOrEmpty(current->pComment), text) == 0) return CommentWrite::Unchanged;
    if (std::strcmp(TextOrEmpty(current->pComment), expected) != 0) return CommentWrite::NotAsExpected;
    PRINTER_INFO_2A record = *current;
    record.pComment = const_cast<char*>(text);
    record.pSecurityDescriptor = nullptr;
    record.pDevMode = nullptr;
    return SetPrinterA(handle.get(), 2, reinterpret_cast<BYTE*>(&record), 0) ? CommentWrite::Written
                                                                             : CommentWrite::Failed;
}

namespace {

// A saved comment whose printer is gone is of no use any more; one whose printer only missed a
// listing is kept.
void ForgetGonePrinters(MarkStore& store, const std::set<std::string>& listed) {
    for (const std::string& name : store.Printers()) {
        if (listed.count(name)) continue;
        PrinterHandle handle(name.c_str());
        if (!handle.get() && GetLastError() == ERROR_INVALID_PRINTER_NAME) store.Forget(name);
    }
}

}  // namespace

bool ReconcileMarks(HWND list, const std::string& text, const std::string& markKey) {
    LocalPrinters printers;
    if (!printers.Load()) return false;
    MarkStore store(markKey);
    std::set<std::string> seen;
    for (DWORD i = 0; i < printers.count(); ++i) {
        const PRINTER_INFO_2A& printer = printers[i];
        if (!printer.pPrinterName) continue;
        const std::string name = printer.pPrinterName;
        seen.insert(name);
        const std::string comment = TextOrEmpty(printer.pComment);
        std::optional<SavedComment> saved = store.Find(name);
        int row = 0;
        bool listed = !text.empty() && printer.pDriverName && printer.pPortName &&
                      FindPairRow(list, printer.pDriverName, printer.pPortName, &row);
        if (listed) {
            if (comment == text) continue;
            // A mark of an earlier text keeps the comment it replaced.
            std::string original = saved && comment == saved->mark ? saved->original : comment;
            // Without the saved comment the mark could not be taken back: no mark then.
            if (!store.Save(name, {text, original})) continue;
            ReplaceComment(&printer, comment.c_str(), text.c_str());
        } else if (saved) {
            CommentWrite write = ReplaceComment(&printer, saved->mark.c_str(), saved->original.c_str());
            if (write != CommentWrite::Failed && write != CommentWrite::NotOpened) store.Forget(name);
        } else if (!text.empty() && comment == text) {
            ReplaceComment(&printer, text.c_str(), "");
        }
    }
    ForgetGonePrinters(store, seen);
    return true;
}

DWORD WINAPI PrinterWatchThread(void* param) {
    auto& context = *static_cast<HelperContext*>(param);
    std::string text = ReadCommentText(context.iniPath);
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
