#pragma once

#include "model/ModelSchema.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

// A fresh store in a temporary folder with one context on it, the main context while it lives.
struct StoreFixture {
    QTemporaryDir folder;
    QString path;
    std::shared_ptr<PersistentStore> store;
    std::unique_ptr<ObjectContext> context;

    StoreFixture() {
        path = folder.filePath(QStringLiteral("Database.ducatelsql"));
        Error error;
        store = PersistentStore::open(path, ModelSchema::dataModel(), &error);
        if (store)
            context = store->newContext(&error);
        if (context)
            ObjectContext::setMainContext(context.get());
    }
    ~StoreFixture() {
        if (ObjectContext::mainContext() == context.get())
            ObjectContext::setMainContext(nullptr);
    }
    std::unique_ptr<ObjectContext> freshContext() const { return store->newContext(); }
};
