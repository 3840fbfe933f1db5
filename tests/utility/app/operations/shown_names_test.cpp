// A device's name with ampersands shows as written where the utility draws it itself: each
// place draws through the program's own function into a memory bitmap, which must equal the
// same text drawn there with DT_NOPREFIX (no "&" lost, no access-key underline).

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "owner_menu.h"
#include "progress_text.h"
#include "../../toolkit/test_support.h"

namespace {

const std::wstring kName = L"R&D Label & Co";
constexpr int kWidth = 360, kHeight = 40;
constexpr int kMenuTextLeft = 22;  // the menu's 19-pixel icon box and its 3-pixel gap

// A white 32-bit bitmap in a memory DC; `Bits` are its pixels.
class Picture {
public:
    Picture() {
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), kWidth, -kHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
        old_ = SelectObject(dc_, bitmap_);
        RECT all{0, 0, kWidth, kHeight};
        FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        SetBkMode(dc_, TRANSPARENT);
    }
    ~Picture() {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }
    std::vector<uint8_t> Bits() const {
        GdiFlush();
        const auto* p = static_cast<const uint8_t*>(bits_);
        return std::vector<uint8_t>(p, p + kWidth * kHeight * 4);
    }

private:
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
    void* bits_ = nullptr;
};

void DrawMenuItemOf(HDC dc, const std::wstring& text) {
    HMENU menu = CreatePopupMenu();
    // An item with an icon is drawn by the program; icon 1 is in no module, so the box stays empty.
    const MenuItemRecord record{0, MFT_STRING, 0, 0x8320, 1, 0, text.c_str(), nullptr};
    InsertMenuRecord(menu, 0, TRUE, &record);
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_DATA;
    GetMenuItemInfoW(menu, 0, TRUE, &info);
    DRAWITEMSTRUCT draw{};
    draw.CtlType = ODT_MENU;
    draw.hDC = dc;
    draw.rcItem = {0, 0, kWidth, kHeight};
    draw.itemData = info.dwItemData;
    EXPECT_TRUE(OnDrawMenuItem(nullptr, &draw));
    FreeMenuItems(menu);
    DestroyMenu(menu);
}

void DrawLikeMenuText(HDC dc, const std::wstring& text) {
    RECT all{0, 0, kWidth, kHeight};
    FillRect(dc, &all, GetSysColorBrush(COLOR_MENU));
    HFONT font = CreateMenuFont(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    SetTextColor(dc, GetSysColor(COLOR_MENUTEXT));
    RECT textRect{kMenuTextLeft, 0, kWidth, kHeight};
    DrawTextW(dc, text.c_str(), -1, &textRect, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    SelectObject(dc, old);
    DeleteObject(font);
}

TEST(ShownNames, AmpersandsInADeviceNameAreDrawnAsThemselves) {
    TempIni ini(L"[CONNECT]\r\nCONNECT=Connecting %s.\r\nWAIT=-please wait\r\n");
    struct Place {
        const char* where;
        std::function<void(HDC)> product;
        std::function<void(HDC)> reference;
    };
    auto guiFont = [](HDC dc) { SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT)); };
    const Place places[] = {
        {"progress text",
         [&](HDC dc) {
             guiFont(dc);
             ProgressState state;
             state.displayName = kName;
             DrawProgressText(dc, ini.path(), state, RECT{0, 0, kWidth, kHeight});
         },
         [&](HDC dc) {
             guiFont(dc);
             RECT rect{0, 0, kWidth, kHeight};
             const std::wstring text = L"Connecting " + kName + L".-please wait";
             DrawTextW(dc, text.c_str(), -1, &rect, DT_WORDBREAK | DT_NOPREFIX);
         }},
        {"tray menu device item", [](HDC dc) { DrawMenuItemOf(dc, kName); },
         [](HDC dc) { DrawLikeMenuText(dc, kName); }},
    };
    for (const Place& place : places) {
        Picture product, reference;
        place.product(product.dc());
        place.reference(reference.dc());
        const std::vector<uint8_t> drawn = product.Bits(), wanted = reference.Bits();
        EXPECT_TRUE(drawn == wanted) << place.where;
        EXPECT_TRUE(drawn != Picture().Bits()) << place.where << ": nothing drawn";
    }
}

}  // namespace
