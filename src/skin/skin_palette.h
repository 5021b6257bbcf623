// The skin's colours, in one place: change one here and rebuild, and every
// picture that uses it follows.
#pragma once

#include <QColor>

namespace skin_palette {

// The dark title band at the top of every skinned window. Its title text is
// drawn by the window in near-white, so the band stays dark.
inline const QColor band_top{27, 33, 46};
inline const QColor band_bottom{36, 44, 61};

// The one accent: primary buttons, hovered tiles, the artwork.
inline const QColor accent{47, 107, 237};
inline const QColor accent_light{92, 142, 247};
inline const QColor accent_dark{31, 80, 196};
inline const QColor accent_deep{26, 62, 160};
// A second colour for the accent's gradients.
inline const QColor accent_violet{124, 77, 232};
// The tile of the program's mark, as its desktop icon draws it.
inline const QColor logo_top{47, 91, 211};
inline const QColor logo_bottom{23, 58, 145};
// Accent washes behind hovered tiles and buttons.
inline const QColor accent_wash{233, 240, 255};
inline const QColor accent_wash_strong{216, 228, 253};

// The light body of the windows, and the cards laid on it.
inline const QColor body_top{246, 248, 252};
inline const QColor body_bottom{236, 240, 246};
inline const QColor card{255, 255, 255};
inline const QColor card_border{218, 224, 234};

// Secondary buttons.
inline const QColor button_top{255, 255, 255};
inline const QColor button_bottom{243, 246, 250};
inline const QColor button_border{194, 204, 220};

// Text and glyphs on the light body.
inline const QColor ink{31, 41, 55};
inline const QColor ink_muted{100, 112, 130};

// Glyphs on the dark band, and the close button's warning red.
inline const QColor band_glyph{200, 208, 222};
inline const QColor band_glyph_hot{255, 255, 255};
inline const QColor close_hover{226, 69, 74};
inline const QColor close_pressed{190, 52, 58};

// Never pure black: the windows draw their backgrounds with black as the
// transparent colour, so this is the darkest any picture goes.
inline const QColor shadow{16, 22, 34};

}  // namespace skin_palette
