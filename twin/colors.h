#pragma once
// Colour attributes as on a PC text screen: background in the high nibble, foreground in the
// low one. A window's scheme number picks the attributes of everything inside it, so the same
// control looks right in a blue, cyan or gray window.
#include <cstdint>

namespace twin {

enum : std::uint8_t { wpBlueWindow = 0, wpCyanWindow = 1, wpGrayWindow = 2 };

struct ColorScheme {
    std::uint8_t framePassive, frameActive, frameIcon;
    std::uint8_t interior;        // the window's background
    std::uint8_t staticText;
    std::uint8_t labelNormal, labelLit, labelHot;
    std::uint8_t buttonNormal, buttonDefault, buttonFocused, buttonDisabled, buttonHot, buttonShadow;
    std::uint8_t clusterNormal, clusterFocused, clusterHot;
    std::uint8_t inputText, inputSelection, inputArrows;
    std::uint8_t historyArrow, historySides;
    std::uint8_t listNormal, listFocused, listSelected, listDivider;
    std::uint8_t scrollBar, scrollControls;
    std::uint8_t infoPane;
};

// The scheme of window scheme number 0, 1 or 2; any other number gives the palette-fault
// scheme, every attribute 0xCF.
const ColorScheme& SchemeFor(int number);

// Attributes outside any window.
struct AppColors {
    static constexpr std::uint8_t desktop = 0x71;
    static constexpr char desktopPattern = '\xB0';  // light shade
    static constexpr std::uint8_t menuText = 0x70, menuHot = 0x74, menuDisabled = 0x78;
    static constexpr std::uint8_t menuSelected = 0x20, menuSelectedHot = 0x24;
    static constexpr std::uint8_t shadow = 0x08;
    static constexpr std::uint8_t fault = 0xCF;
};

}  // namespace twin
