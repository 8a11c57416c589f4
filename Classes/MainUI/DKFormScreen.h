#pragma once
// DKFormScreen: the set-up the dispatcher gives a form screen before pushing it, so that it can
// open the edit, view and custom forms without knowing their classes. A form class registers
// itself by name (DKClassRegistrar) with a factory `[](int style) -> std::shared_ptr<DKViewController>`
// (0: plain table) and implements this interface; the dispatcher makes the screen by name, finds
// this interface on it (dynamic_cast), sets it up and pushes it.
//
// Edit and view forms: setDataObjectName, setLayoutName, setKeyValue, setInitialValues,
// setFormLayout, then after the push getDataFromServer. The custom form: setCustomId in place of
// the first two, and no request after the push.
#include <string>

#include "Platform/Base/Value.h"

class DKFormScreen {
public:
    virtual ~DKFormScreen() = default;

    // The data object ("dto" of the action url).
    virtual void setDataObjectName(const std::string& name) = 0;
    // The layout ("lytn").
    virtual void setLayoutName(const std::string& name) = 0;
    // The record's key ("pkey"); the empty text for a new record.
    virtual void setKeyValue(const std::string& key) = 0;
    // The query conditions ("qflt"): an array of {"fld", "value"}; an empty array when none.
    virtual void setInitialValues(const base::Value& values) = 0;
    // The form layout the server answered (the dispatcher hands its reply on by move).
    virtual void setFormLayout(base::Value layout) = 0;
    // The custom form's id (the url's "id", naming both its data object and its layout).
    virtual void setCustomId(const std::string& customId) = 0;
    // Requests the form's data.
    virtual void getDataFromServer() = 0;
};
