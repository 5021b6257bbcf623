// Marks a text that the desktop program shows to its user, under the
// context the program translates it in. The mark stands for the text itself:
// these records stay plain, and the program's translation catalogues are
// gathered from the marks (the catalogue tools take SHOWN_TEXT as they take
// Qt's QT_TRANSLATE_NOOP).
#pragma once

#define SHOWN_TEXT(context, text) text
