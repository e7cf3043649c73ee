/*
 * Keeps the row texts and the ordered selection behind the series popover. A reload rebuilds the
 * rows before the selection, because a category's colour comes from its row. Ticks enter through
 * setData and pass to select or deselect, which change the selection, store it, refresh the row
 * and only then emit their signal. A series keeps the colour it got on entering the selection
 * until the selection is next rebuilt.
 */
#include "reports/trends/TrendsSeriesModel.h"

#include "model/CategoryDL.h"
#include "platform/foundation/UserDefaults.h"
#include "widgets/TrendsDefines.h"

#include <algorithm>

namespace {
const QString kBlue = QStringLiteral("ColorPaletteBlue");
const QString kRed = QStringLiteral("ColorPaletteRed");
const QString kGreen = QStringLiteral("ColorPaletteGreen");
const QString kYellow = QStringLiteral("ColorPaletteYellow");

// A stored list is kept as a list of texts; a list of one text may come back as that text.
std::optional<QStringList> storedList(const QVariant& value) {
    // None leads to the default selection, whereas an empty list is a choice to show nothing. That
    // is why an empty text below becomes an empty list, while a value of an unexpected type counts
    // as nothing stored.
    if (!value.isValid())
        return std::nullopt;
    const int type = value.typeId();
    if (type == QMetaType::QStringList || type == QMetaType::QVariantList)
        return value.toStringList();
    if (type == QMetaType::QString)
        return value.toString().isEmpty() ? QStringList() : QStringList{value.toString()};
    return std::nullopt;
}
} // namespace

TrendsSeriesModel::TrendsSeriesModel(ObjectContext& context, QObject* parent)
    : QAbstractListModel(parent), context_(context) {}

void TrendsSeriesModel::reload() {
    // The reset spans both steps, so views never read new rows with the old selection. Neither
    // seriesSelected nor seriesDeselected is emitted here; listeners learn of a reload from the
    // model reset.
    beginResetModel();
    reloadAllItems();
    initializeSelectedItems();
    endResetModel();
}

void TrendsSeriesModel::reloadAllItems() {
    QList<CategoryDL*> categories = CategoryDL::allInContext(context_);
    // The stable sort leaves categories of equal name in the order they were fetched. Case counts,
    // so "Zoo" comes before "apple".
    std::stable_sort(categories.begin(), categories.end(), [](const CategoryDL* a, const CategoryDL* b) {
        return QString::compare(a->name(), b->name(), Qt::CaseSensitive) < 0;
    });
    QStringList items{TrendsSeriesKey::kBalance, TrendsSeriesKey::kIncome, TrendsSeriesKey::kExpense,
                      TrendsSeriesKey::kCategoriesLabel};
    for (const CategoryDL* category : categories) {
        // A cloudID that spells a fixed text could never be told apart from it, so it is no series.
        const std::optional<TrendsSeriesKey> key = TrendsSeriesKey::fromString(category->cloudID());
        if (key && key->isCategory())
            items.append(category->cloudID());
    }
    allItems_ = items;
}

void TrendsSeriesModel::initializeSelectedItems() {
    selection_.clear();
    const std::optional<QStringList> stored =
        storedList(UserDefaults::standard().objectForKey(kSelectionDefaultsKey));
    // The default is stored at once, so the next reload finds a list and no longer takes this
    // path.
    if (!stored) {
        selection_.append({TrendsSeriesKey::balance(), colorForItem(TrendsSeriesKey::balance())});
        saveSelectedItems();
        return;
    }
    for (const QString& text : *stored) {
        const std::optional<TrendsSeriesKey> key = TrendsSeriesKey::fromString(text);
        // Drops texts that give no key, categories that are gone, and repeats. The selection limit
        // is not applied here: a longer stored list is kept whole, and select refuses additions
        // until fewer than five remain.
        if (key && isValidItem(*key) && !isSelected(*key))
            selection_.append({*key, colorForItem(*key)});
    }
    saveSelectedItems();
}

void TrendsSeriesModel::saveSelectedItems() {
    QStringList keys;
    for (const SelectedSeries& series : selection_)
        keys.append(series.key.toString());
    UserDefaults::standard().setObject(keys, kSelectionDefaultsKey);
    UserDefaults::standard().synchronize();
}

QList<TrendsSeriesKey> TrendsSeriesModel::selectedKeys() const {
    QList<TrendsSeriesKey> keys;
    for (const SelectedSeries& series : selection_)
        keys.append(series.key);
    return keys;
}

bool TrendsSeriesModel::isSelected(const TrendsSeriesKey& key) const {
    return std::any_of(selection_.cbegin(), selection_.cend(),
                       [&](const SelectedSeries& series) { return series.key == key; });
}

QString TrendsSeriesModel::selectedColorName(const TrendsSeriesKey& key) const {
    for (const SelectedSeries& series : selection_)
        if (series.key == key)
            return series.colorName;
    return {};
}

bool TrendsSeriesModel::select(const TrendsSeriesKey& key) {
    if (isSelected(key) || selection_.size() >= kMaxSelectionCount)
        return false;
    // The selection is changed and stored before the signal goes out, so a slot that reads
    // selectedKeys already finds the new series at the end.
    selection_.append({key, colorForItem(key)});
    saveSelectedItems();
    rowChanged(key);
    emit seriesSelected(key);
    return true;
}

bool TrendsSeriesModel::deselect(const TrendsSeriesKey& key) {
    const auto found = std::find_if(selection_.begin(), selection_.end(),
                                    [&](const SelectedSeries& series) { return series.key == key; });
    if (found == selection_.end())
        return false;
    // The key is still used after this line, so callers must not pass a reference into the
    // selection itself.
    selection_.erase(found);
    saveSelectedItems();
    rowChanged(key);
    emit seriesDeselected(key);
    return true;
}

QString TrendsSeriesModel::colorForItem(const TrendsSeriesKey& key) const {
    switch (key.kind()) {
    case TrendsSeriesKey::Kind::Balance:
        return kBlue;
    case TrendsSeriesKey::Kind::Expense:
        return kRed;
    case TrendsSeriesKey::Kind::Income:
        return kGreen;
    case TrendsSeriesKey::Kind::Category:
        break;
    }
    // The position counts all rows, including the four fixed ones, so the palette does not start
    // at the first category: that one is at row 4 and gets purple (4 % 5 = 4), the next at row 5
    // gets yellow (5 % 5 = 0).
    const qsizetype position = allItems_.indexOf(key.toString());
    // A category without a row, such as one added since the last reload, still gets a colour.
    if (position < 0)
        return kYellow;
    const QStringList palette = colors();
    return palette.at(position % palette.size());
}

QStringList TrendsSeriesModel::colors() {
    return {kYellow, QStringLiteral("ColorPalettePink"), QStringLiteral("ColorPaletteTeal"),
            QStringLiteral("ColorPaletteOrange"), QStringLiteral("ColorPalettePurple")};
}

bool TrendsSeriesModel::isValidItem(const TrendsSeriesKey& key) const {
    // Asks the context instead of the row list, so the answer holds even when the rows are out of
    // date.
    return !key.isCategory() || CategoryDL::withCloudID(key.categoryCloudID(), context_) != nullptr;
}

QString TrendsSeriesModel::titleForItem(const TrendsSeriesKey& key) const {
    switch (key.kind()) {
    case TrendsSeriesKey::Kind::Balance:
        return QStringLiteral("Balance");
    case TrendsSeriesKey::Kind::Income:
        return QStringLiteral("Income");
    case TrendsSeriesKey::Kind::Expense:
        return QStringLiteral("Expense");
    case TrendsSeriesKey::Kind::Category:
        break;
    }
    // The name is looked up on each call, so a renamed category shows its new title before a
    // reload, though its row moves only with one.
    const CategoryDL* category = CategoryDL::withCloudID(key.categoryCloudID(), context_);
    return category ? category->name() : QString();
}

int TrendsSeriesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(allItems_.size());
}

QVariant TrendsSeriesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= allItems_.size())
        return {};
    const QString& text = allItems_.at(index.row());
    const bool header = text == TrendsSeriesKey::kCategoriesLabel;
    if (role == IsHeaderRole)
        return header;
    if (role == KeyRole)
        return text;
    // The header must be answered before the key is parsed, since its text gives no key and the
    // dereference below needs one. Every other row parses, because reloadAllItems adds only texts
    // that do.
    if (header)
        return role == Qt::DisplayRole ? QVariant(QStringLiteral("Categories")) : QVariant();
    const TrendsSeriesKey key = *TrendsSeriesKey::fromString(text);
    switch (role) {
    case Qt::DisplayRole:
        return titleForItem(key);
    case Qt::CheckStateRole:
        return isSelected(key) ? Qt::Checked : Qt::Unchecked;
    case ColorNameRole:
        return selectedColorName(key);
    case ColorRole: {
        const std::optional<QColor> color = TrendsDefines::colorWithName(selectedColorName(key));
        return color ? QVariant(*color) : QVariant();
    }
    default:
        return {};
    }
}

Qt::ItemFlags TrendsSeriesModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= allItems_.size())
        return Qt::NoItemFlags;
    if (allItems_.at(index.row()) == TrendsSeriesKey::kCategoriesLabel)
        return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren;
}

bool TrendsSeriesModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // The flags also rule out an invalid index and the header row, so the row's text is certain to
    // give a key below.
    if (role != Qt::CheckStateRole || !(flags(index) & Qt::ItemIsUserCheckable))
        return false;
    const TrendsSeriesKey key = *TrendsSeriesKey::fromString(allItems_.at(index.row()));
    // Any state other than fully checked, a partial one included, unticks the row.
    const bool tick = value.toInt() == Qt::Checked;
    const bool changed = tick ? select(key) : deselect(key);
    // A successful change has already been announced by rowChanged, so only a refusal needs a
    // signal here.
    if (!changed)
        emit dataChanged(index, index, {Qt::CheckStateRole}); // a refused tick shows unticked again
    return changed;
}

QHash<int, QByteArray> TrendsSeriesModel::roleNames() const {
    // Starts from the inherited names, so that the standard roles stay reachable by name beside
    // the four added ones.
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(KeyRole, "key");
    names.insert(ColorNameRole, "colorName");
    names.insert(ColorRole, "color");
    names.insert(IsHeaderRole, "isHeader");
    return names;
}

void TrendsSeriesModel::rowChanged(const TrendsSeriesKey& key) {
    const qsizetype row = allItems_.indexOf(key.toString());
    // A series can be selected without having a row; then there is nothing to refresh. The tick
    // and both colour roles are announced together, because all three are derived from the
    // selection.
    if (row >= 0) {
        const QModelIndex changed = index(int(row));
        emit dataChanged(changed, changed, {Qt::CheckStateRole, ColorNameRole, ColorRole});
    }
}
