/*
 * Finds and selects drop-down items by a case-insensitive prefix. select_item_beginning_with
 * matches against list_item_keys rather than the shown texts, so a translated item is found by the
 * text kept in its data.
 */
#include "platform/list_selection.h"

#include <QComboBox>

int first_item_beginning_with(const QStringList &items, const QString &text)
{
    // Scans in order, so among several matches the earliest wins.
    for (int position = 0; position < items.size(); ++position) {
        if (items[position].startsWith(text, Qt::CaseInsensitive))
            return position;
    }
    return -1;
}

int select_item_beginning_with(QComboBox *list, const QString &text)
{
    const int position = first_item_beginning_with(list_item_keys(list), text);
    if (position >= 0)
        list->setCurrentIndex(position);
    return position;
}

QStringList list_item_keys(const QComboBox *list)
{
    QStringList keys;
    keys.reserve(list->count());
    for (int position = 0; position < list->count(); ++position) {
        const QVariant data = list->itemData(position);
        // Data of any other type, or no data, falls back to the shown text.
        keys.append(data.typeId() == QMetaType::QString ? data.toString() : list->itemText(position));
    }
    return keys;
}

QStringList list_items(const QComboBox *list)
{
    QStringList items;
    items.reserve(list->count());
    for (int position = 0; position < list->count(); ++position)
        items.append(list->itemText(position));
    return items;
}
