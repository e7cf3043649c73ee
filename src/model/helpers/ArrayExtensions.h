#pragma once

#include "platform/foundation/Assert.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <type_traits>

// List helpers. None changes the list it is given.

template <typename T> bool isEmpty_dl(const QList<T>& list) {
    return list.isEmpty();
}

// The transform takes (element, index, stop) and answers the new element; setting stop to true ends
// the walk after that element. A transform that answers pointers must answer a real object every time.
template <typename T, typename Transform> auto map_dl(const QList<T>& list, Transform transform) {
    using Result = std::invoke_result_t<Transform, const T&, qsizetype, bool&>;
    QList<Result> results;
    results.reserve(list.size());
    bool stop = false;
    for (qsizetype index = 0; index < list.size() && !stop; ++index) {
        Result result = transform(list.at(index), index, stop);
        if constexpr (std::is_pointer_v<Result>)
            DL_ASSERT(result != nullptr, "map_dl needs an object for every element");
        results.append(std::move(result));
    }
    return results;
}

// The action takes (element, index, stop); setting stop to true ends the walk.
template <typename T, typename Action> void each_dl(const QList<T>& list, Action action) {
    bool stop = false;
    for (qsizetype index = 0; index < list.size() && !stop; ++index)
        action(list.at(index), index, stop);
}

// True at the first element that passes the test; the rest are not tested.
template <typename T, typename Test> bool any_dl(const QList<T>& list, Test test) {
    for (const T& element : list) {
        if (test(element))
            return true;
    }
    return false;
}

// "", "a", "a and b", "a, b and c": no comma before "and".
QString naturalLanguageList_dl(const QStringList& texts);
// Elements that are not texts are shown by their text form.
QString naturalLanguageList_dl(const QVariantList& elements);

// Each element kept at its first occurrence only, in order. Meant for short lists (the check is linear
// in what was kept so far).
template <typename T> QList<T> removeDuplicates_dl(const QList<T>& list) {
    QList<T> kept;
    for (const T& element : list) {
        if (!kept.contains(element))
            kept.append(element);
    }
    return kept;
}

// A negative index counts from the end: -1 is the last element. The index must lie within the list.
template <typename T> const T& objectAtIndex_dl(const QList<T>& list, qsizetype index) {
    const qsizetype position = index < 0 ? list.size() + index : index;
    DL_ASSERT(position >= 0 && position < list.size(), "index beyond the list");
    return list.at(position);
}

template <typename T> QList<T> reversedArray_xq(const QList<T>& list) {
    QList<T> reversed;
    reversed.reserve(list.size());
    for (qsizetype index = list.size() - 1; index >= 0; --index)
        reversed.append(list.at(index));
    return reversed;
}
