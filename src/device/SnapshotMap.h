#pragma once
#include <QList>
#include <QString>
#include <utility>
#include <variant>

// A snapshot entry is a real, an integer or a text.
using SnapshotValue = std::variant<double, long long, QString>;

// Text-keyed map that keeps its insertion order: snapshot maps are shown, logged and printed in the
// order of their key tables. Small (at most 24 entries), so lookup is a linear scan. Copies share
// the entries until one of them changes (Qt's implicit sharing): a snapshot is copied to every
// reader, and a copy then costs a reference count instead of one per entry.
class SnapshotMap {
public:
    using Entry = std::pair<QString, SnapshotValue>;

    // Appends, or replaces the value of an existing key in place.
    void insert(const QString& key, SnapshotValue value);
    // For a map filled in a known key order, each key once, so no search for a duplicate: entry
    // `index` (at most size()) takes `key` and `value`. Refilled on every poll, a key already in
    // its place is kept rather than copied again, sparing two reference counts per entry.
    void assign(size_t index, const QString& key, SnapshotValue value);
    // Drops the entries from `count` on: the end of a refill.
    void truncate(size_t count);
    const SnapshotValue* find(const QString& key) const;
    bool contains(const QString& key) const { return find(key) != nullptr; }
    QStringList keys() const;

    bool empty() const { return entries_.empty(); }
    size_t size() const { return size_t(entries_.size()); }
    void reserve(size_t n) { entries_.reserve(qsizetype(n)); }
    QList<Entry>::const_iterator begin() const { return entries_.cbegin(); }
    QList<Entry>::const_iterator end() const { return entries_.cend(); }

    bool operator==(const SnapshotMap&) const = default;

private:
    QList<Entry> entries_;
};
