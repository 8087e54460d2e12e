/*
 * Gives values a three-way order, working down through nested dictionaries by recursion. Numbers
 * are handled before the type check, so that an integer and a real meet by value rather than by
 * type.
 */
#include "Categories/Value+KRCompare.h"

namespace KRCompare {

namespace {

template <typename T> int sign(const T& a, const T& b) { return a < b ? -1 : (b < a ? 1 : 0); }

int compareDictionaries(const base::Dictionary& receiver, const base::Dictionary& other) {
    if (int bySize = sign(receiver.size(), other.size())) return bySize;
    for (const auto& [key, value] : receiver) {
        const base::Value* theirs = other.find(key);
        if (!theirs) return 1;
        if (int byValue = krCompare(value, *theirs)) return byValue;
    }
    return 0;
}

}  // namespace

int krCompare(const base::Value& receiver, const base::Value& other) {
    const bool numbers = (receiver.isInteger() || receiver.isReal()) && (other.isInteger() || other.isReal());
    if (numbers) {
        if (receiver.isInteger() && other.isInteger()) return sign(*receiver.asInteger(), *other.asInteger());
        // A mixed pair is compared as reals: 2 against 2.5 gives -1.
        return sign(*receiver.asReal(), *other.asReal());
    }
    if (receiver.type() != other.type()) return sign(int(receiver.type()), int(other.type()));
    // compare() may return any positive or negative number; sign() brings it to -1, 0 or 1.
    if (const std::string* s = receiver.asString()) return sign(s->compare(*other.asString()), 0);
    if (const base::Dictionary* d = receiver.asDictionary()) return compareDictionaries(*d, *other.asDictionary());
    return receiver == other ? 0 : 1;
}

}  // namespace KRCompare
