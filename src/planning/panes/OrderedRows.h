#pragma once

#include <QList>
#include <QSet>

// Brings the rows of one parent, known by key, to a wanted order in the steps an item view follows: the
// rows not wanted go first (from the bottom up), then each wanted key is moved up to its place or inserted
// there. A model that applies these steps with begin/end calls keeps persistent indexes (the selection,
// an open editor) on their rows while rows come, go and move, where a reset would lose them.
//
// `Steps` has remove(int row), insert(int row, const Key&) and move(int from, int to), `to` being the row
// it holds afterwards and always above `from`; each changes the model's own list the same way.
class OrderedRows {
public:
    template <class Key, class Steps>
    static void sync(QList<Key> rows, const QList<Key>& wanted, Steps& steps) {
        const QSet<Key> kept(wanted.cbegin(), wanted.cend());
        for (qsizetype row = rows.size() - 1; row >= 0; --row) {
            if (kept.contains(rows.at(row)))
                continue;
            steps.remove(int(row));
            rows.removeAt(row);
        }
        for (qsizetype place = 0; place < wanted.size(); ++place) {
            const Key& key = wanted.at(place);
            if (place < rows.size() && rows.at(place) == key)
                continue;
            const qsizetype found = rows.indexOf(key, place);
            if (found >= 0) {
                steps.move(int(found), int(place));
                rows.move(found, place);
            } else {
                steps.insert(int(place), key);
                rows.insert(place, key);
            }
        }
    }
};
