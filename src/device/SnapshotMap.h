#pragma once
#include <QString>
#include <utility>
#include <variant>
#include <vector>

// A snapshot entry is a real, an integer or a text.
using SnapshotValue = std::variant<double, long long, QString>;

// Text-keyed map that keeps its insertion order: snapshot maps are shown, logged and printed in the
// order of their key tables. Small (at most 24 entries), so lookup is a linear scan.
class SnapshotMap {
public:
    using Entry = std::pair<QString, SnapshotValue>;

    // Appends, or replaces the value of an existing key in place.
    void insert(const QString& key, SnapshotValue value);
    // Appends a key the caller knows is not in the map yet: a map filled from a key table in order
    // skips the search for a duplicate.
    void append(const QString& key, SnapshotValue value) { entries_.emplace_back(key, std::move(value)); }
    // For a map refilled on every poll in the same key order: entry `index` (at most size()) takes
    // `key` and `value`. A key already in its place is kept rather than copied again, which spares
    // each entry two reference counts of the shared key text per poll.
    void assign(size_t index, const QString& key, SnapshotValue value);
    // Drops the entries from `count` on: the end of a refill.
    void truncate(size_t count);
    const SnapshotValue* find(const QString& key) const;
    bool contains(const QString& key) const { return find(key) != nullptr; }
    QStringList keys() const;

    bool empty() const { return entries_.empty(); }
    size_t size() const { return entries_.size(); }
    void reserve(size_t n) { entries_.reserve(n); }
    std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
    std::vector<Entry>::const_iterator end() const { return entries_.end(); }

    bool operator==(const SnapshotMap&) const = default;

private:
    std::vector<Entry> entries_;
};
