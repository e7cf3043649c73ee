#include "platform/sync/SyncResolver.h"

#include "platform/sync/SyncError.h"

#include <algorithm>
#include <utility>

namespace {
QString keyText(const SyncObjectKey& key) {
    return key.entity + u'\n' + key.cloudId;
}
} // namespace

SyncResolver::SyncResolver(SyncStoreConnection& store, SyncDatabase& database,
                           const QMap<QString, HlcTime>* applied)
    : store_(store), database_(&database), applied_(applied) {}

bool SyncResolver::isForgotten(const SyncStamp& life) const {
    if (!applied_)
        return false;
    const auto it = applied_->constFind(life.device);
    return it != applied_->cend() && life.time <= it.value();
}

std::optional<Error> SyncResolver::saveRegister(const SyncRegister& reg) {
    if (!database_->saveRegister(reg))
        return syncError(SyncErrorCode::StoreFailure,
                         QStringLiteral("A sync stamp could not be saved: %1").arg(database_->lastError()));
    return std::nullopt;
}

SyncChangedObjects SyncResolver::takeChanged() {
    inserted_.clear();
    updated_.clear();
    deleted_.clear();
    return std::exchange(changed_, {});
}

void SyncResolver::noteWritten(const SyncObjectKey& key, bool inserted) {
    const QString text = keyText(key);
    if (inserted) {
        if (!inserted_.contains(text)) {
            inserted_.insert(text);
            changed_.inserted.append(key);
        }
    } else if (!inserted_.contains(text) && !updated_.contains(text)) {
        updated_.insert(text);
        changed_.updated.append(key);
    }
    if (deleted_.remove(text))
        changed_.deleted.removeOne(key);
}

void SyncResolver::noteDeleted(const SyncObjectKey& key) {
    const QString text = keyText(key);
    if (inserted_.remove(text))
        changed_.inserted.removeOne(key);
    if (updated_.remove(text))
        changed_.updated.removeOne(key);
    if (!deleted_.contains(text)) {
        deleted_.insert(text);
        changed_.deleted.append(key);
    }
}

std::optional<Error> SyncResolver::write(const SyncChange& change, const QJsonObject& values) {
    if (values.isEmpty())
        return std::nullopt;
    bool inserted = false;
    if (auto failure = store_.applyValues(change.entity, change.cloudId, values, &inserted))
        return failure;
    noteWritten({change.entity, change.cloudId}, inserted);
    return std::nullopt;
}

std::optional<Error> SyncResolver::applyWithEarlierLives(const SyncChange& change) {
    // What the baseline's writer had learnt from several changes, taken apart into them again: the
    // insert of the record's life with that life's own values, then, value by value, the change of the
    // earlier life that displaced them. The registers resolve these as they resolved the originals.
    SyncChange own = change;
    own.valueLives.clear();
    own.ownLifeValues.clear();
    for (auto it = change.ownLifeValues.begin(); it != change.ownLifeValues.end(); ++it) {
        own.values.insert(it.key(), it->value);
        if (it->stamp == change.stamp)
            own.valueStamps.remove(it.key());
        else
            own.valueStamps.insert(it.key(), it->stamp);
    }
    if (auto failure = apply(own))
        return failure;
    for (auto it = change.valueLives.begin(); it != change.valueLives.end(); ++it) {
        const SyncStamp stamp = change.valueStamps.value(it.key(), change.stamp);
        if (change.ownLifeValues.contains(it.key())) {
            SyncChange earlier{change.entity,
                               change.cloudId,
                               SyncChange::Operation::Update,
                               QJsonObject{{it.key(), change.values.value(it.key())}},
                               stamp,
                               {}};
            earlier.life = it.value();
            if (auto failure = apply(earlier))
                return failure;
            continue;
        }
        // The writer knew no value of the record's own life for it: the value is the earlier life's,
        // as long as it is the one that stands here.
        std::optional<SyncRegister> reg = database_->loadRegister(change.entity, change.cloudId);
        if (reg && reg->isAlive() && reg->base == change.stamp && reg->stampOf(it.key()) == stamp &&
            reg->lifeOf(it.key()) == reg->base && it.value() < reg->base) {
            reg->valueLives.insert(it.key(), it.value());
            if (auto failure = saveRegister(*reg))
                return failure;
        }
    }
    return std::nullopt;
}

std::optional<Error> SyncResolver::apply(const SyncChange& change) {
    if (change.operation == SyncChange::Operation::Insert && !change.valueLives.isEmpty())
        return applyWithEarlierLives(change);
    std::optional<SyncRegister> reg = database_->loadRegister(change.entity, change.cloudId);
    const SyncStamp& stamp = change.stamp;
    if (change.operation == SyncChange::Operation::Delete)
        return applyDelete(change, std::move(reg));

    const bool insert = change.operation == SyncChange::Operation::Insert;
    // The life the change was made in: an insert begins (or joins) the life of its own stamp.
    const std::optional<SyncStamp> life = insert ? std::optional(stamp) : change.life;
    if (reg && reg->deleted && life && *life <= *reg->deleted)
        return std::nullopt; // made in a life a delete has ended: the delete wins
    if (!reg && life && isForgotten(*life))
        return std::nullopt; // of a life deleted and forgotten
    if (!reg || (!reg->isAlive() && insert)) {
        // A record new to this computer, or a new life after its deletion: every value is the insert's.
        // An update of a record never seen stamps only its own values, so the record's insert, when it
        // comes, fills the rest.
        SyncRegister fresh{change.entity, change.cloudId, insert ? stamp : SyncStamp::lowest(),
                           change.valueStamps, reg ? reg->deleted : std::nullopt};
        if (!insert)
            for (auto it = change.values.begin(); it != change.values.end(); ++it)
                fresh.valueStamps.insert(it.key(), change.valueStamps.value(it.key(), stamp));
        if (auto failure = saveRegister(fresh))
            return failure;
        return write(change, change.values);
    }
    if (!reg->isAlive())
        return std::nullopt; // an update after the delete, of no life begun since: the delete wins

    // An insert later than the record's life begins the record's life anew (below); a change of a
    // life earlier than the record's competes value by value, but keeps what it displaces of the
    // record's own life, and what of it loses is kept too: should a delete end that earlier life, the
    // record's life takes its values back (see applyDelete).
    const bool newLife = insert && stamp > reg->base;
    const SyncStamp recordLife = newLife ? stamp : reg->base;
    const bool earlierLife = life && *life < recordLife;
    QJsonObject winners;
    for (auto it = change.values.begin(); it != change.values.end(); ++it) {
        const SyncStamp valueStamp = change.valueStamps.value(it.key(), stamp);
        const SyncStamp currentStamp = reg->stampOf(it.key());
        const SyncStamp currentLife = reg->lifeOf(it.key());
        if (valueStamp > currentStamp) {
            if (!earlierLife) {
                reg->forgetEarlierLife(it.key());
            } else {
                if (currentLife >= recordLife)
                    if (std::optional<QJsonValue> current =
                            store_.valueOf(change.entity, change.cloudId, it.key()))
                        reg->ownLifeValues.insert(it.key(), {*current, currentStamp});
                reg->valueLives.insert(it.key(), *life);
            }
            winners.insert(it.key(), it.value());
            reg->valueStamps.insert(it.key(), valueStamp);
        } else if (!earlierLife && currentLife < recordLife) {
            reg->valueLives.insert(it.key(), currentLife);
            const auto own = reg->ownLifeValues.constFind(it.key());
            if (own == reg->ownLifeValues.cend() || valueStamp > own->stamp)
                reg->ownLifeValues.insert(it.key(), {it.value(), valueStamp});
        }
    }
    if (newLife) {
        // Two inserts of one record meet (seeded records of two computers): the record's base stamp
        // moves up; values this insert did not carry keep their own older stamp.
        const SyncStamp oldBase = reg->base;
        for (const auto& property : change.values.keys())
            if (reg->valueStamps.value(property) == stamp)
                reg->valueStamps.remove(property);
        const SyncEntity* entity = store_.schema().entity(change.entity);
        if (entity) {
            for (const auto& attribute : entity->attributes)
                if (!change.values.contains(attribute.name) && !reg->valueStamps.contains(attribute.name))
                    reg->valueStamps.insert(attribute.name, oldBase);
            for (const auto& relationship : entity->toOne)
                if (!change.values.contains(relationship.name) &&
                    !reg->valueStamps.contains(relationship.name))
                    reg->valueStamps.insert(relationship.name, oldBase);
        }
        reg->base = stamp;
    }
    if (auto failure = saveRegister(*reg))
        return failure;
    return write(change, winners);
}

std::optional<Error> SyncResolver::applyDelete(const SyncChange& change, std::optional<SyncRegister> reg) {
    const SyncStamp& stamp = change.stamp;
    SyncRegister tombstone =
        reg.value_or(SyncRegister{change.entity, change.cloudId, SyncStamp::lowest(), {}, {}});
    if (tombstone.deleted && *tombstone.deleted >= stamp)
        return std::nullopt; // seen already, or a later delete is known
    // The latest delete is kept even when it is older than the record's life, so that late changes of
    // the life it ended still lose; the record itself goes only if its life began before the delete.
    tombstone.deleted = stamp;
    if (tombstone.isAlive()) {
        // A delete older than the record's current life leaves the record, but the values written in
        // the lives it ended give way to the record's own life's.
        QJsonObject restored;
        for (auto it = tombstone.valueLives.begin(); it != tombstone.valueLives.end();) {
            if (it.value() > stamp) {
                ++it;
                continue;
            }
            if (const auto own = tombstone.ownLifeValues.constFind(it.key());
                own != tombstone.ownLifeValues.cend()) {
                restored.insert(it.key(), own->value);
                tombstone.valueStamps.insert(it.key(), own->stamp);
            }
            tombstone.ownLifeValues.remove(it.key());
            it = tombstone.valueLives.erase(it);
        }
        if (auto failure = saveRegister(tombstone))
            return failure;
        return write(change, restored);
    }
    tombstone.valueLives.clear();
    tombstone.ownLifeValues.clear();
    if (auto failure = saveRegister(tombstone))
        return failure;
    if (!store_.exists(change.entity, change.cloudId))
        return std::nullopt;
    QList<SyncObjectKey> cascaded;
    if (auto failure = store_.applyDelete(change.entity, change.cloudId, &cascaded))
        return failure;
    noteDeleted({change.entity, change.cloudId});
    // Records removed by the delete rules get the same tombstone, at least as late as their own life,
    // so that a late update cannot revive them.
    for (const auto& key : cascaded) {
        SyncRegister other =
            database_->loadRegister(key.entity, key.cloudId)
                .value_or(SyncRegister{key.entity, key.cloudId, SyncStamp::lowest(), {}, {}});
        const SyncStamp ending = std::max({stamp, other.base, other.deleted.value_or(stamp)});
        if (other.deleted != ending) {
            other.deleted = ending;
            if (auto failure = saveRegister(other))
                return failure;
        }
        noteDeleted(key);
    }
    return std::nullopt;
}

std::optional<Error> SyncResolver::forgetMissing(const QSet<SyncObjectKey>& held,
                                                 const QMap<QString, HlcTime>& covered) {
    QList<SyncRegister> gone;
    const bool read = database_->forEachRegister([&](const SyncRegister& reg) {
        const auto clock = covered.constFind(reg.base.device);
        if (reg.isAlive() && clock != covered.cend() && reg.base.time <= clock.value() &&
            !held.contains({reg.entity, reg.cloudId}))
            gone.append(reg);
    });
    if (!read)
        return syncError(SyncErrorCode::StoreFailure,
                         QStringLiteral("The sync stamps could not be read: %1").arg(database_->lastError()));
    for (const SyncRegister& reg : std::as_const(gone)) {
        // A delete at the life's own stamp ends that life and no later one.
        const SyncChange ending{reg.entity, reg.cloudId, SyncChange::Operation::Delete, {}, reg.base, {}};
        if (auto failure = applyDelete(ending, reg))
            return failure;
    }
    return std::nullopt;
}
