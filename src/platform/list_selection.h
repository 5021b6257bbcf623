// Selecting an item of a drop-down list by its text, as the Win32 combo box
// does on CB_SELECTSTRING: the dialogs name the item they want by the text a
// profile file gives, which may be only the start of the item ("128" for
// "128 kbps").
#pragma once

#include <QString>
#include <QStringList>

class QComboBox;

// The position of the first item that begins with text, letters compared
// without regard to case, or -1 when none does. An empty text begins every
// item.
int first_item_beginning_with(const QStringList &items, const QString &text);

// Selects the first item of list whose key (list_item_keys) begins with text and returns its
// position; when none does, the selection stays as it was and -1 is
// returned. Selecting this way is no user's choice: no activated signal.
int select_item_beginning_with(QComboBox *list, const QString &text);

// The texts of the items of list, in order.
QStringList list_items(const QComboBox *list);

// The texts the program knows the items of list by, in order: an item's
// data where it holds a text (a translated item keeps its source text
// there), else the text it shows.
QStringList list_item_keys(const QComboBox *list);
