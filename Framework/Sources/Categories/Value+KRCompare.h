#pragma once
// Ordering of strings and dictionaries, as the sorted lists of values ask.

#include "Base/Value.h"

namespace KRCompare {

// -1, 0 or 1.
// Strings: plain comparison of their bytes.
// Dictionaries: fewer entries is smaller; with equal counts, the receiver's
// keys are taken in the receiver's order and its value compared with the
// other's value for that key; the first difference answers, 0 when none. A
// key the other dictionary lacks makes the receiver larger (a value sorts
// after no value).
// Numbers compare by value; values of different types by their type; other
// values of one type answer 0 when equal, else 1.
int krCompare(const base::Value& receiver, const base::Value& other);

}  // namespace KRCompare
