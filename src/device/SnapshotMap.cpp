/*
 * Keeps key-value pairs in one flat list: insert() and find() compare keys from the front, while a
 * refill calls assign() with index 0, 1, 2 and so on and ends with truncate().
 */
#include "SnapshotMap.h"

#include <QStringList>

void SnapshotMap::insert(const QString& key, SnapshotValue value)
{
    for (Entry& entry : entries_) {
        if (entry.first == key) {
            entry.second = std::move(value);
            return;
        }
    }
    entries_.emplace_back(key, std::move(value));
}

void SnapshotMap::assign(size_t index, const QString& key, SnapshotValue value)
{
    if (index == size()) {
        entries_.emplace_back(key, std::move(value));
        return;
    }
    Entry& entry = entries_[qsizetype(index)];
    // The test is for a shared buffer, not for equal text, so an equal key held in another buffer
    // is simply written again.
    if (!entry.first.isSharedWith(key))
        entry.first = key;
    entry.second = std::move(value);
}

void SnapshotMap::truncate(size_t count)
{
    if (count < size())
        entries_.resize(qsizetype(count));
}

const SnapshotValue* SnapshotMap::find(const QString& key) const
{
    for (const Entry& entry : entries_) {
        if (entry.first == key)
            return &entry.second;
    }
    return nullptr;
}

QStringList SnapshotMap::keys() const
{
    QStringList list;
    list.reserve(qsizetype(entries_.size()));
    for (const Entry& entry : entries_)
        list.append(entry.first);
    return list;
}
