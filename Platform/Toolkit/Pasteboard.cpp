/*
 * Keeps the general pasteboard's items in one shared object. Setters change the items first and
 * then call wrote, which counts the write and records the full contents; lookups copy values out
 * and leave the items alone.
 */
#include "Toolkit/Pasteboard.h"

#include "Base/ProcessState.h"
#include "Toolkit/Recorder.h"

namespace tk {

Pasteboard& Pasteboard::generalPasteboard() {
    // Built on first use and not deleted. The reset hook calls back into this function, so it must
    // run only after this initialiser has finished.
    static Pasteboard* board = [] {
        base::registerProcessResetHook([] { Pasteboard::generalPasteboard().clear(); });
        return new Pasteboard;
    }();
    return *board;
}

// Not a write: nothing is recorded, and the count starts again from 0.
void Pasteboard::clear() {
    m_items.clear();
    m_changeCount = 0;
}

// Call it after the items have changed, since it records all of them and not just the new ones.
void Pasteboard::wrote() {
    ++m_changeCount;
    base::Array items;
    for (const auto& item : m_items) items.push_back(base::Value(item));
    Recorder::shared().record("pasteboard.write", this, {{"items", base::Value(std::move(items))}});
}

void Pasteboard::setItems(std::vector<base::Dictionary> items) {
    m_items = std::move(items);
    wrote();
}

void Pasteboard::addItems(std::vector<base::Dictionary> items) {
    for (auto& item : items) m_items.push_back(std::move(item));
    wrote();
}

bool Pasteboard::containsPasteboardTypes(const std::vector<std::string>& types) const {
    for (const auto& item : m_items)
        for (const auto& type : types)
            if (item.contains(type)) return true;
    return false;
}

std::vector<base::Value> Pasteboard::valuesForPasteboardType(const std::string& type) const {
    std::vector<base::Value> out;
    for (const auto& item : m_items)
        if (const base::Value* v = item.find(type)) out.push_back(*v);
    return out;
}

base::Value Pasteboard::valueForPasteboardType(const std::string& type) const {
    for (const auto& item : m_items)
        if (const base::Value* v = item.find(type)) return *v;
    return {};
}

void Pasteboard::setValue_forPasteboardType(base::Value value, const std::string& type) {
    // Drops every other item, so setString does too.
    m_items = {base::Dictionary{{type, std::move(value)}}};
    wrote();
}

std::string Pasteboard::string() const { return valueForPasteboardType(PasteboardTypePlainText).stringOr(); }

void Pasteboard::setString(const std::string& text) { setValue_forPasteboardType(text, PasteboardTypePlainText); }

base::Data Pasteboard::imageDataForType(const std::string& type) const {
    base::Value v = valueForPasteboardType(type);
    // Empty data when the type is absent or its value is not data.
    if (const base::Data* d = v.asData()) return *d;
    return {};
}

}  // namespace tk
