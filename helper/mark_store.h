// The comments the service's marks replaced, kept in a registry key under HKEY_LOCAL_MACHINE
// (one value per marked printer, named by the printer), so that a mark can be taken back even
// after the service was ended without its stop, deleted and installed again. Texts are kept in
// UTF-16 as the spooler holds them.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "win_handles.h"

struct SavedComment {
    std::wstring mark;      // the text the service wrote
    std::wstring original;  // the comment it replaced
    // The printer's driver and port when it was marked: they find the printer again after a
    // rename (empty in entries of an older service, which never find one).
    std::wstring driver;
    std::wstring port;
};

class MarkStore {
public:
    // Opens (or makes) the key; a store whose key cannot be opened saves nothing.
    explicit MarkStore(const std::string& keyPath);
    bool ok() const { return static_cast<bool>(key_); }

    // False when the comment could not be kept: the printer must not be marked then.
    bool Save(const std::wstring& printer, const SavedComment& saved);
    std::optional<SavedComment> Find(const std::wstring& printer) const;
    void Forget(const std::wstring& printer);
    // Every printer with a saved comment.
    std::vector<std::wstring> Printers() const;

    // Moves the entries of an older store (another key) into this one, each removed there only
    // once it is kept here (an entry this store has already wins); the older key goes when it
    // is empty. Nothing happens when the older key does not exist.
    void TakeOver(const std::string& olderKeyPath);

private:
    qz::RegKey key_;
};
