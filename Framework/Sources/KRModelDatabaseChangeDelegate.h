#pragma once
// What a list model tells the screens that follow it when the database
// changes. Every message is optional; a delegate hears only those it
// implements. Delegates are never retained by the model.

#include "Base/Protocol.h"
#include "Base/Value.h"

class KRModel;

class KRModelDatabaseChangeDelegate : public base::Protocol {
public:
    // A change saved through one of this process's handles, with the
    // database's change information (or none).
    struct Opt_model_localChangeWithInfo {
        virtual ~Opt_model_localChangeWithInfo() = default;
        virtual void model_localChangeWithInfo(KRModel* model, const base::Dictionary* info) = 0;
    };
    // The selected person was deleted elsewhere; sent before modelDatabaseChange.
    struct Opt_modelSelectedPersonWasDeleted {
        virtual ~Opt_modelSelectedPersonWasDeleted() = default;
        virtual void modelSelectedPersonWasDeleted(KRModel* model) = 0;
    };
    // The model followed a change made elsewhere: its filters, selection and
    // rows were reconciled.
    struct Opt_modelDatabaseChange {
        virtual ~Opt_modelDatabaseChange() = default;
        virtual void modelDatabaseChange(KRModel* model) = 0;
    };
};
