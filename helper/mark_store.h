// The comments the service's marks replaced, kept in a registry key of the service's own under
// HKEY_LOCAL_MACHINE (one value per marked printer), so that a mark can be taken back even after
// the service was ended without its stop.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "win_handles.h"

struct SavedComment {
    std::string mark;      // the text the service wrote
    std::string original;  // the comment it replaced
};

class MarkStore {
public:
    // Opens (or makes) the key; a store whose key cannot be opened saves nothing.
    explicit MarkStore(const std::string& keyPath);
    bool ok() const { return static_cast<bool>(key_); }

    // False when the comment could not be kept: the printer must not be marked then.
    bool Save(const std::string& printer, const SavedComment& saved);
    std::optional<SavedComment> Find(const std::string& printer) const;
    void Forget(const std::string& printer);
    // Every printer with a saved comment.
    std::vector<std::string> Printers() const;

private:
    qz::RegKey key_;
};
